# Run by every build before the images are made (cmake -P): checks
# SOURCE_DATE_EPOCH and the two inputs, copies the inputs into STAGED, checks
# and hashes the copies, and writes STAMP, the hashes of the copies' content
# and the epoch, when they changed. The images are made from those copies,
# so they hold exactly the bytes that were checked and hashed: an input
# replaced while a build runs is either embedded (and named so by the
# summary) or seen as changed by the next build. The images depend on STAMP
# alone, so they are made again exactly when a content or the epoch changed,
# whatever the files' dates. When anything changed, or a check fails,
# INSTALLER (if given) and its summary are removed first: no installer of
# other inputs stays at its path.
#   APP, DRIVER           the inputs
#   APP_OPTION, DRIVER_OPTION  their options' names, for the messages
#   STAGED                the folder of the copies, named as the images are
#                         (the program file and the driver setup program)
#   STAMP                 the stamp file
#   INSTALLER             optional: the installer made from these images
#   VELK_FACTS_CMAKE      the facts (cmake/Facts.cmake)
include("${CMAKE_CURRENT_LIST_DIR}/InputChecks.cmake")

function(refuse message)
  velk_remove_installer("${INSTALLER}")
  message(FATAL_ERROR " ${message}")
endfunction()

velk_check_epoch(problem)
if(problem)
  refuse("${problem}")
endif()

file(MAKE_DIRECTORY "${STAGED}")
set(APP_COPY "${STAGED}/${VELK_PROGRAM_FILE}")
set(APP_LIMIT ${VELK_APP_LIMIT})
set(DRIVER_COPY "${STAGED}/${VELK_DRIVER_SETUP_FILE}")
set(DRIVER_LIMIT ${VELK_IMAGES_LIMIT})
set(hashes "")
foreach(input APP DRIVER)
  set(copy "${${input}_COPY}")
  set(limit ${${input}_LIMIT})
  velk_check_input(problem "${${input}_OPTION}" "${${input}}")
  if(problem)
    refuse("${problem}")
  endif()
  # At most one byte more than the limit is copied, and without waiting on
  # a pipe: whatever the path names by now, the copy ends, and it is the
  # copy that is checked and embedded.
  math(EXPR count "${limit} + 1")
  execute_process(COMMAND dd "if=${${input}}" "of=${copy}.new" bs=1M "count=${count}" iflag=nonblock,count_bytes
                          status=none
                  RESULT_VARIABLE copied ERROR_QUIET)
  if(NOT copied EQUAL 0)
    file(REMOVE "${copy}.new")
    refuse("${${input}_OPTION} names a file that cannot be read: '${${input}}'")
  endif()
  file(SIZE "${copy}.new" size)
  velk_check_size(problem "${${input}_OPTION}" "${${input}}" ${size} ${limit})
  if(problem)
    file(REMOVE "${copy}.new")
    refuse("${problem}")
  endif()
  file(RENAME "${copy}.new" "${copy}")
  file(SHA256 "${copy}" hash)
  list(APPEND hashes "${hash}")
endforeach()
list(GET hashes 0 app_hash)
list(GET hashes 1 driver_hash)
velk_stamped_epoch(epoch)
velk_write_stamp(changed "${STAMP}" "application ${app_hash}\ndriver setup ${driver_hash}\nepoch ${epoch}\n")
if(changed)
  velk_remove_installer("${INSTALLER}")
endif()
