; The peer: an NSIS installer that installs the same file and the same two
; shortcuts for all users, silently.
Unicode true
Target amd64-unicode
SetCompressor zlib
SilentInstall silent
RequestExecutionLevel admin
Name "VELK-360"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\VELK-360-nsis"
Section
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "/oname=VELK-360.exe" "${APPFILE}"
  CreateShortCut "$SMPROGRAMS\VELK-360-nsis.lnk" "$INSTDIR\VELK-360.exe"
  CreateShortCut "$DESKTOP\VELK-360-nsis.lnk" "$INSTDIR\VELK-360.exe"
SectionEnd
