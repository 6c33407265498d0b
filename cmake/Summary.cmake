# The summary at the end of every build: the installer, inspected from the
# file itself, and the inputs it was built from (scripts/release-summary.sh),
# also written to VELK-360-Setup.summary.txt. A file whose images are not
# byte for byte the inputs fails the build and is removed.
add_custom_target(velk_summary ALL
  COMMAND bash "${CMAKE_SOURCE_DIR}/scripts/release-summary.sh" "$<TARGET_FILE:VELK-360-Setup>"
          "${CMAKE_BINARY_DIR}/VELK-360-Setup.summary.txt"
          "${VELK_APP_INPUT}" "${VELK_APP_EXE}" "${VELK_DRIVER_INPUT}" "${VELK_DRIVER_SETUP}"
  VERBATIM)
add_dependencies(velk_summary VELK-360-Setup)
