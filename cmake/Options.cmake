# The options of a build and their checks. Everything that a release names is
# checked here, once, when the build is configured, and a refusal names the
# option; each build checks the inputs again before it uses them, as files may
# change between builds (cmake/StagePayloadInputs.cmake, scripts/sign-installer.sh).

# The application and the driver setup program that the installer carries.
# Empty means the stand-ins built from payload/standins.
set(VELK_APP_EXE "" CACHE FILEPATH "VELK-360 application executable to embed (empty: the stand-in)")
set(VELK_DRIVER_SETUP "" CACHE FILEPATH "FTDI driver setup program to embed (empty: the stand-in)")
set(VELK_WX_PREFIX "" CACHE PATH "Static wxWidgets for MSW, as built by scripts/setup.sh")
# Authenticode signing of the installer (nothing is signed without a PKCS#12
# file). The password is read from the first line of a file, never from the
# command line or the cache, where anybody who can read the build folder
# could see it.
set(VELK_SIGN_PKCS12 "" CACHE FILEPATH "PKCS#12 file with the code-signing certificate and key (empty: not signed)")
set(VELK_SIGN_PASSWORD_FILE "" CACHE FILEPATH "File whose first line is the password of VELK_SIGN_PKCS12")
set(VELK_SIGN_TIMESTAMP_URL "" CACHE STRING "RFC 3161 time-stamp server for the signature (optional)")
# The one certificate that may sign a release, by its SHA-256 fingerprint: a
# signing with any other fails, whatever PKCS#12 file the build is given.
set(VELK_SIGNER_SHA256 "" CACHE STRING "SHA-256 fingerprint of the certificate that must sign the installer (empty: not pinned)")
# The vendor's code-signing certificate, by its SHA-256 fingerprint: the
# installer runs the driver setup elevated, so a build fails unless a
# signature by that certificate on the driver setup input verifies.
set(VELK_DRIVER_SIGNER_SHA256 "" CACHE STRING
    "SHA-256 fingerprint of the vendor's certificate that must sign the driver setup (empty: not pinned)")
option(VELK_BUILD_TESTS "Build the tests" ON)

include("${CMAKE_CURRENT_LIST_DIR}/InputChecks.cmake")

set(VELK_INSTALLER "${CMAKE_BINARY_DIR}/${VELK_INSTALLER_FILE}")
set(VELK_SUMMARY "${CMAKE_BINARY_DIR}/${VELK_INSTALLER_SUMMARY_FILE}")
# Stops the configuration (the message on one line: CMake leaves a text that
# begins with a blank unwrapped); an installer of an earlier configuration
# must not stay behind, where it could pass for the result of this one.
function(velk_refuse message)
  velk_remove_installer("${VELK_INSTALLER}")
  message(FATAL_ERROR " ${message}")
endfunction()

velk_check_epoch(problem)
if(problem)
  velk_refuse("${problem}")
endif()
foreach(option VELK_APP_EXE VELK_DRIVER_SETUP)
  if(option STREQUAL "VELK_APP_EXE")
    set(limit ${VELK_APP_LIMIT})
  else()
    set(limit ${VELK_IMAGES_LIMIT})
  endif()
  if(NOT "${${option}}" STREQUAL "")
    velk_check_input(problem ${option} "${${option}}")
    if(NOT problem)
      file(SIZE "${${option}}" size)
      velk_check_size(problem ${option} "${${option}}" ${size} ${limit})
    endif()
    if(problem)
      velk_refuse("${problem}")
    endif()
  endif()
endforeach()

if(NOT VELK_SIGNER_SHA256 STREQUAL "" AND "${VELK_SIGN_PKCS12}${VELK_SIGN_PASSWORD_FILE}" STREQUAL "")
  velk_refuse("VELK_SIGNER_SHA256 pins the certificate that signs, but nothing is signed: VELK_SIGN_PKCS12 is empty")
endif()
if(NOT VELK_DRIVER_SIGNER_SHA256 STREQUAL "")
  string(LENGTH "${VELK_DRIVER_SIGNER_SHA256}" length)
  if(NOT length EQUAL 64 OR NOT VELK_DRIVER_SIGNER_SHA256 MATCHES "^[0-9a-fA-F]+$")
    velk_refuse("VELK_DRIVER_SIGNER_SHA256 must be a SHA-256 fingerprint, 64 hexadecimal digits: '${VELK_DRIVER_SIGNER_SHA256}'")
  endif()
  if(VELK_DRIVER_SETUP STREQUAL "")
    velk_refuse("VELK_DRIVER_SIGNER_SHA256 pins the vendor's certificate, but the driver setup is the stand-in: VELK_DRIVER_SETUP is empty")
  endif()
endif()
if(NOT "${VELK_SIGN_PKCS12}${VELK_SIGN_PASSWORD_FILE}" STREQUAL "")
  foreach(option VELK_SIGN_PKCS12 VELK_SIGN_PASSWORD_FILE)
    if("${${option}}" STREQUAL "")
      velk_refuse("Signing needs both VELK_SIGN_PKCS12 and VELK_SIGN_PASSWORD_FILE; ${option} is empty")
    endif()
  endforeach()
  # The same checks as before every signing: the key opens with the
  # password, the certificate is for code signing, valid now and the pinned
  # one.
  execute_process(
    COMMAND bash "${CMAKE_SOURCE_DIR}/scripts/sign-installer.sh" --check
            "${VELK_SIGN_PKCS12}" "${VELK_SIGN_PASSWORD_FILE}" "${VELK_SIGN_TIMESTAMP_URL}" "${VELK_SIGNER_SHA256}"
    RESULT_VARIABLE signable OUTPUT_VARIABLE said ERROR_VARIABLE said)
  string(STRIP "${said}" said)
  if(NOT signable EQUAL 0)
    velk_refuse("${said}")
  elseif(said)
    message(WARNING " ${said}")
  endif()
endif()
# A release (the real programs, signed) is pinned: without the two
# fingerprints, any certificate whose chain the PKCS#12 file carries would
# sign it, and any driver setup would be run as administrator.
if(NOT "${VELK_APP_EXE}" STREQUAL "" AND NOT "${VELK_DRIVER_SETUP}" STREQUAL "" AND NOT VELK_SIGN_PKCS12 STREQUAL "")
  if(VELK_SIGNER_SHA256 STREQUAL "")
    velk_refuse("A signed release needs VELK_SIGNER_SHA256, the SHA-256 fingerprint of the certificate that must sign the installer: it is empty")
  endif()
  if(VELK_DRIVER_SIGNER_SHA256 STREQUAL "")
    velk_refuse("A signed release needs VELK_DRIVER_SIGNER_SHA256, the SHA-256 fingerprint of the vendor's certificate that must have signed the driver setup: it is empty")
  endif()
endif()
