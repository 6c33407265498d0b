# The installer at its final name: the linked program copied, or signed with
# Authenticode when a certificate is configured, inspected and compared with
# the inputs (scripts/finish-installer.sh, which writes the summary), and
# moved into place only when all of that has passed. Done again whenever the
# program was linked again, or the content of the key or password file, the
# time-stamp server or SOURCE_DATE_EPOCH changed, or signing was switched on
# or off (a stamp written at every build, cmake/StageSigningInputs.cmake), or
# the command changed (the pinned signer or vendor: the Makefile generator
# removes the output of a rule whose command changed); a build that fails
# leaves no installer and no summary.
set(stamp "${CMAKE_BINARY_DIR}/signing-inputs.stamp")
add_custom_target(velk_signing_inputs
  COMMAND "${CMAKE_COMMAND}" "-DPKCS12=${VELK_SIGN_PKCS12}" "-DPASSWORD_FILE=${VELK_SIGN_PASSWORD_FILE}"
          "-DTIMESTAMP_URL=${VELK_SIGN_TIMESTAMP_URL}" "-DSTAMP=${stamp}" "-DINSTALLER=${VELK_INSTALLER}"
          "-DVELK_FACTS_CMAKE=${VELK_FACTS_CMAKE}"
          -P "${CMAKE_SOURCE_DIR}/cmake/StageSigningInputs.cmake"
  BYPRODUCTS "${stamp}"
  VERBATIM)
add_custom_command(OUTPUT "${VELK_INSTALLER}"
  COMMAND bash "${CMAKE_SOURCE_DIR}/scripts/finish-installer.sh" "$<TARGET_FILE:VELK-360-Setup>" "${VELK_INSTALLER}"
          "${VELK_SUMMARY}" "${VELK_APP_INPUT}" "${VELK_APP_EXE}" "${VELK_DRIVER_INPUT}" "${VELK_DRIVER_SETUP}"
          "${VELK_SIGN_PKCS12}" "${VELK_SIGN_PASSWORD_FILE}" "${VELK_SIGN_TIMESTAMP_URL}" "${VELK_SIGNER_SHA256}"
          "${VELK_DRIVER_SIGNER_SHA256}"
  DEPENDS VELK-360-Setup "${stamp}" "${CMAKE_SOURCE_DIR}/scripts/finish-installer.sh"
          "${CMAKE_SOURCE_DIR}/scripts/sign-installer.sh" "${CMAKE_SOURCE_DIR}/scripts/release-summary.sh"
          "${CMAKE_SOURCE_DIR}/scripts/release-verdicts.py" "${CMAKE_SOURCE_DIR}/scripts/inspect-installer.sh"
          "${CMAKE_SOURCE_DIR}/scripts/inspect-installer.py"
  COMMENT "Putting the installer at its final name"
  VERBATIM)
add_custom_target(velk_installer ALL DEPENDS "${VELK_INSTALLER}")
add_dependencies(velk_installer velk_signing_inputs)
