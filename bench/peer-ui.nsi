; The peer's window: an NSIS installer with the Modern UI's first page (its
; welcome page), for the time until a window is shown.
Unicode true
Target amd64-unicode
SetCompressor zlib
RequestExecutionLevel user
Name "VELK-360"
Caption "VELK-360 NSIS peer"
OutFile "${OUTFILE}"
!include "MUI2.nsh"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_LANGUAGE "English"
Section
SectionEnd
