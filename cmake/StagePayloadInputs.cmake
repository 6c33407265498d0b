# Run by every build before the images are made (cmake -P): checks the two
# inputs and SOURCE_DATE_EPOCH, and writes STAMP, the hashes of the inputs'
# content and the epoch, when they changed. The images depend on STAMP alone,
# so they are made again exactly when a content or the epoch changed, whatever
# the files' dates. When anything changed, or a check fails, INSTALLER (if
# given) is removed first: no installer of other inputs stays at its path.
#   APP, DRIVER           the inputs
#   APP_OPTION, DRIVER_OPTION  their options' names, for the messages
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

file(SHA256 "${APP}" app_hash)
file(SHA256 "${DRIVER}" driver_hash)
velk_stamped_epoch(epoch)
velk_write_stamp(changed "${STAMP}" "application ${app_hash}\ndriver setup ${driver_hash}\nepoch ${epoch}\n")
if(changed AND INSTALLER)
  file(REMOVE "${INSTALLER}")
endif()
