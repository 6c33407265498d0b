# Run by every build before the images are made (cmake -P): checks the two
# inputs and SOURCE_DATE_EPOCH, copies the inputs into STAGED, and writes
# STAMP, the hashes of the copies' content and the epoch, when they changed.
# The images are made from those copies, so they hold exactly the bytes that
# were hashed: an input replaced while a build runs is either embedded (and
# named so by the summary) or seen as changed by the next build. The images
# depend on STAMP alone, so they are made again exactly when a content or the
# epoch changed, whatever the files' dates. When anything changed, or a check
# fails, INSTALLER (if given) is removed first: no installer of other inputs
# stays at its path.
#   APP, DRIVER           the inputs
#   APP_OPTION, DRIVER_OPTION  their options' names, for the messages
#   STAGED                the folder of the copies: VELK-360.exe, CDM212364_Setup.exe
#   STAMP                 the stamp file
#   INSTALLER             optional: the installer made from these images
include("${CMAKE_CURRENT_LIST_DIR}/InputChecks.cmake")

function(refuse message)
  if(INSTALLER)
    file(REMOVE "${INSTALLER}")
  endif()
  message(FATAL_ERROR " ${message}")
endfunction()

velk_check_epoch(problem)
if(problem)
  refuse("${problem}")
endif()
velk_check_input(problem "${APP_OPTION}" "${APP}" ${VELK_APP_LIMIT})
if(problem)
  refuse("${problem}")
endif()
velk_check_input(problem "${DRIVER_OPTION}" "${DRIVER}" ${VELK_IMAGES_LIMIT})
if(problem)
  refuse("${problem}")
endif()

file(MAKE_DIRECTORY "${STAGED}")
file(COPY_FILE "${APP}" "${STAGED}/VELK-360.exe" ONLY_IF_DIFFERENT)
file(COPY_FILE "${DRIVER}" "${STAGED}/CDM212364_Setup.exe" ONLY_IF_DIFFERENT)
file(SHA256 "${STAGED}/VELK-360.exe" app_hash)
file(SHA256 "${STAGED}/CDM212364_Setup.exe" driver_hash)
velk_stamped_epoch(epoch)
velk_write_stamp(changed "${STAMP}" "application ${app_hash}\ndriver setup ${driver_hash}\nepoch ${epoch}\n")
if(changed AND INSTALLER)
  file(REMOVE "${INSTALLER}")
endif()
