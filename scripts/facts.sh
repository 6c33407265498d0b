# Sourced by the scripts and the tests' scripts: the facts about the installer
# that they share, each written down once here.

# The installer window's title, by which the scripts find the window.
VELK_TITLE="VELK-360 1.09 Software Installer"

# The installation lock that one installation on the machine holds at a time
# (install/cInstallationLock.cpp): tests hold it as another installation would.
VELK_LOCK_NAME='Global\VELK-360-Setup-Installation'

# Where the installer puts its files inside a Wine prefix (drive_c folder $1)
# for the user who runs Wine; sets the VELK_* variables below.
velk_installed_paths() {
  local c=$1 user
  user=$(id -un)
  VELK_ALL_PROGRAM="$c/Program Files/VELK-360/VELK-360.exe"
  VELK_ALL_START_MENU="$c/ProgramData/Microsoft/Windows/Start Menu/Programs/VELK-360.lnk"
  VELK_ALL_DESKTOP="$c/users/Public/Desktop/VELK-360.lnk"
  VELK_USER_PROGRAM="$c/users/$user/AppData/Local/Programs/VELK-360/VELK-360.exe"
  VELK_USER_START_MENU="$c/users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/VELK-360.lnk"
  VELK_USER_DESKTOP="$c/users/$user/Desktop/VELK-360.lnk"
  VELK_USER_TEMP="$c/users/$user/Temp"
  # The system's temporary folder, where the driver setup's folders are made
  # and where the driver setup stand-in leaves its log (CDM212364_Setup.log)
  # and the copy of what ran (CDM212364_Setup.ran.exe).
  VELK_SYSTEM_TEMP="$c/windows/temp"
}
