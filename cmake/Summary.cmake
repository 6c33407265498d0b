# The summary at the end of every build: the installer, inspected from the
# file itself, and the inputs it was built from (scripts/release-summary.sh),
# also written to VELK-360-Setup.summary.txt. A file whose images are not
# byte for byte the inputs, or that was to be signed and carries no signature
# of the configured certificate, fails the build and is removed.
if(VELK_SIGN_PKCS12 STREQUAL "")
  set(expected_signer "")
else()
  set(expected_signer "${VELK_INSTALLER}.signer.pem")
endif()
add_custom_target(velk_summary ALL
  COMMAND bash "${CMAKE_SOURCE_DIR}/scripts/release-summary.sh" "${VELK_INSTALLER}"
          "${CMAKE_BINARY_DIR}/VELK-360-Setup.summary.txt"
          "${VELK_APP_INPUT}" "${VELK_APP_EXE}" "${VELK_DRIVER_INPUT}" "${VELK_DRIVER_SETUP}" "${expected_signer}"
  VERBATIM)
add_dependencies(velk_summary velk_installer)
