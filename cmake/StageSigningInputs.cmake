# Run by every build before the installer is put at its final name (cmake
# -P): writes STAMP, which stands for everything that the signature depends
# on, when it changed: the content of the PKCS#12 and password files, the
# time-stamp server and SOURCE_DATE_EPOCH (the signing time). The installer is
# signed again whenever STAMP changes, and INSTALLER is removed at once then,
# so that no installer signed with other inputs stays at its path (nor
# its summary).
#   PKCS12, PASSWORD_FILE, TIMESTAMP_URL   the signing options (PKCS12 empty: not signed)
#   STAMP, INSTALLER
include("${CMAKE_CURRENT_LIST_DIR}/InputChecks.cmake")

if(PKCS12 STREQUAL "")
  set(content "not signed\n")
else()
  foreach(option PKCS12 PASSWORD_FILE)
    if(NOT EXISTS "${${option}}" OR IS_DIRECTORY "${${option}}")
      velk_remove_installer("${INSTALLER}")
      message(FATAL_ERROR " VELK_SIGN_${option} names a file that does not exist: '${${option}}'")
    endif()
    file(SHA256 "${${option}}" ${option}_hash)
  endforeach()
  # One hash of both files: the stamp does not give away a hash of the
  # password file alone, which could be tried against guesses.
  string(SHA256 keys "${PKCS12_hash}${PASSWORD_FILE_hash}")
  velk_stamped_epoch(epoch)
  set(content "keys ${keys}\ntime-stamp server ${TIMESTAMP_URL}\nepoch ${epoch}\n")
endif()
velk_write_stamp(changed "${STAMP}" "${content}")
if(changed)
  velk_remove_installer("${INSTALLER}")
endif()
