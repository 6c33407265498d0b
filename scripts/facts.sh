# Sourced by the scripts and the tests' scripts: the facts about the installer
# that they share with its C++, its build and its inspection, read from
# facts.toml by scripts/facts.py (VELK_TITLE, VELK_PROGRAM_FILE and the
# others, as facts.toml says), so that they work before any build.
velk_facts=$(/usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/facts.py" --shell) || return 1
eval "$velk_facts"
unset velk_facts

# Where the installer puts its files inside a Wine prefix (drive_c folder $1)
# for the user who runs Wine; sets the VELK_* variables below.
velk_installed_paths() {
  local c=$1 user
  user=$(id -un)
  VELK_ALL_PROGRAM="$c/Program Files/$VELK_PROGRAM_FOLDER/$VELK_PROGRAM_FILE"
  VELK_ALL_START_MENU="$c/ProgramData/Microsoft/Windows/Start Menu/Programs/$VELK_SHORTCUT_FILE"
  VELK_ALL_DESKTOP="$c/users/Public/Desktop/$VELK_SHORTCUT_FILE"
  VELK_USER_PROGRAM="$c/users/$user/AppData/Local/Programs/$VELK_PROGRAM_FOLDER/$VELK_PROGRAM_FILE"
  VELK_USER_START_MENU="$c/users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/$VELK_SHORTCUT_FILE"
  VELK_USER_DESKTOP="$c/users/$user/Desktop/$VELK_SHORTCUT_FILE"
  VELK_USER_TEMP="$c/users/$user/Temp"
  # The system's temporary folder, where the driver setup's folders are made
  # and where the driver setup stand-in leaves its evidence
  # ($VELK_STANDIN_LOG_FILE, $VELK_STANDIN_RAN_FILE).
  VELK_SYSTEM_TEMP="$c/windows/temp"
}
