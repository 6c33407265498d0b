# The summary of the installer at the end of every build, as
# scripts/finish-installer.sh wrote it when it made the installer (unless
# VELK_SUMMARY_QUIET is set: scripts/build.sh prints it itself, last).
add_custom_target(velk_summary ALL
  COMMAND bash -c "[ -n \"\${VELK_SUMMARY_QUIET:-}\" ] || cat \"$1\"" summary "${VELK_SUMMARY}"
  VERBATIM)
add_dependencies(velk_summary velk_installer)
