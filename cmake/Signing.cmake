# Authenticode signing of the installer: right after the link, before anything
# else reads it (scripts/sign-installer.sh). The link, and with it the
# signing, is done again whenever the content of the key or password file,
# the time-stamp server or SOURCE_DATE_EPOCH changed, or signing was switched
# on or off; a signing that fails removes the installer.
set(stamp "${CMAKE_BINARY_DIR}/signing-inputs.stamp")
add_custom_target(velk_signing_inputs
  COMMAND "${CMAKE_COMMAND}" "-DPKCS12=${VELK_SIGN_PKCS12}" "-DPASSWORD_FILE=${VELK_SIGN_PASSWORD_FILE}"
          "-DTIMESTAMP_URL=${VELK_SIGN_TIMESTAMP_URL}" "-DSTAMP=${stamp}" "-DINSTALLER=${VELK_INSTALLER}"
          -P "${CMAKE_SOURCE_DIR}/cmake/StageSigningInputs.cmake"
  BYPRODUCTS "${stamp}"
  VERBATIM)
add_dependencies(VELK-360-Setup velk_signing_inputs)
set_property(TARGET VELK-360-Setup APPEND PROPERTY LINK_DEPENDS "${stamp}")
if(NOT VELK_SIGN_PKCS12 STREQUAL "")
  add_custom_command(TARGET VELK-360-Setup POST_BUILD
    COMMAND bash "${CMAKE_SOURCE_DIR}/scripts/sign-installer.sh" "$<TARGET_FILE:VELK-360-Setup>"
            "${VELK_SIGN_PKCS12}" "${VELK_SIGN_PASSWORD_FILE}" "${VELK_SIGN_TIMESTAMP_URL}"
    VERBATIM)
endif()
