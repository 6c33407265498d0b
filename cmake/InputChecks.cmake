# The checks of the release inputs, shared by the configuration (which stops
# at once, with the option's name) and by every build (which checks again, as
# a file may have been replaced since). Each function leaves an empty text in
# `result` when the value is good, else the message that refuses it.

# The facts (facts.toml, cmake/Facts.cmake): the configuration has them; a
# script run with cmake -P is given their file as VELK_FACTS_CMAKE.
if(NOT DEFINED VELK_PROGRAM_FILE)
  include("${VELK_FACTS_CMAKE}")
endif()

# Bytes the installer can carry: it inflates the application into one block
# with a 32-bit size, and the whole program, code and images, is addressed
# with 32-bit offsets (below 2 GiB), where the driver setup lies uncompressed.
set(VELK_APP_LIMIT 4294967295)
set(VELK_IMAGES_LIMIT 2147483647)

# SOURCE_DATE_EPOCH as the build uses it: an empty value counts as not set;
# otherwise digits only, at most the largest time that a gzip header holds.
function(velk_check_epoch result)
  set(message "")
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  if(NOT epoch STREQUAL "")
    if(NOT epoch MATCHES "^[0-9]+$")
      set(message "SOURCE_DATE_EPOCH must be a number of seconds since 1970, digits only: '${epoch}'")
    else()
      string(REGEX REPLACE "^0+([0-9])" "\\1" digits "${epoch}")
      string(LENGTH "${digits}" length)
      if(length GREATER 10 OR (length EQUAL 10 AND digits STRGREATER "4294967295"))
        set(message "SOURCE_DATE_EPOCH is later than a gzip header can record (4294967295): '${epoch}'")
      endif()
    endif()
  endif()
  set(${result} "${message}" PARENT_SCOPE)
endfunction()

# SOURCE_DATE_EPOCH as the stamps record it (MakePayload.cmake reads it back).
function(velk_stamped_epoch result)
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  if(epoch STREQUAL "")
    set(epoch "not set")
  endif()
  set(${result} "${epoch}" PARENT_SCOPE)
endfunction()

# A build input named by `option`: a regular, readable file. The path is
# shown as given.
function(velk_check_input result option path)
  set(message "")
  # A path with ';' reaches here split and rewritten by CMake (its list
  # separator), and one with '$<' would be read as a generator expression.
  if(path MATCHES ";|\\$<")
    set(message "${option} holds ';' or '$<', which CMake cannot pass on in a path: '${path}'")
  elseif(NOT EXISTS "${path}")
    set(message "${option} names a file that does not exist: '${path}'")
  elseif(IS_DIRECTORY "${path}")
    set(message "${option} names a folder, not a file: '${path}'")
  else()
    # test -f follows links and refuses devices, pipes and sockets; head -c 1
    # reads, as the build will.
    execute_process(COMMAND test -f "${path}" RESULT_VARIABLE regular)
    execute_process(COMMAND head -c 1 "${path}" RESULT_VARIABLE readable OUTPUT_QUIET ERROR_QUIET)
    if(NOT regular EQUAL 0)
      set(message "${option} names something that is not a regular file: '${path}'")
    elseif(NOT readable EQUAL 0)
      set(message "${option} names a file that cannot be read: '${path}'")
    endif()
  endif()
  set(${result} "${message}" PARENT_SCOPE)
endfunction()

# The content of a build input, `size` bytes long: not empty, and at most
# `limit` bytes.
function(velk_check_size result option path size limit)
  set(message "")
  if(size EQUAL 0)
    set(message "${option} names an empty file: '${path}'")
  elseif(size GREATER limit)
    set(message "${option} names a file larger than the installer can carry (${limit} bytes): '${path}'")
  endif()
  set(${result} "${message}" PARENT_SCOPE)
endfunction()

# Writes a stamp file whose content stands for the inputs of a step, only when
# that content changed: make, which compares dates, then sees a change of
# content as a newer file, whatever the dates of the inputs themselves. Gives
# in `changed` whether the file was written.
function(velk_write_stamp changed file content)
  set(old "")
  if(EXISTS "${file}")
    file(READ "${file}" old)
  endif()
  if(old STREQUAL content)
    set(${changed} FALSE PARENT_SCOPE)
  else()
    file(WRITE "${file}" "${content}")
    set(${changed} TRUE PARENT_SCOPE)
  endif()
endfunction()

# Removes an installer and the summary of its build beside it: neither may
# stay where it could pass for the result of a build that changed or failed.
function(velk_remove_installer installer)
  if(installer)
    get_filename_component(folder "${installer}" DIRECTORY)
    file(REMOVE "${installer}" "${folder}/${VELK_INSTALLER_SUMMARY_FILE}")
  endif()
endfunction()
