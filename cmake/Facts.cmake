# The facts of facts.toml for the build, generated into the build folder by
# scripts/facts.py at every configuration (a change to either file makes the
# next build configure again): Facts.cmake, included here (VELK_PROGRAM_FILE
# and the others), and, in VELK_GENERATED (on every target's include path),
# the C++ header Facts.h and the payload record's lines PayloadLayout.inc.
# Debian's Python, which has the tomllib module, whatever python3 comes first
# in PATH.
set(VELK_PYTHON /usr/bin/python3)
set(VELK_GENERATED "${CMAKE_BINARY_DIR}/generated")
set(VELK_FACTS_CMAKE "${VELK_GENERATED}/Facts.cmake")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${CMAKE_SOURCE_DIR}/facts.toml" "${CMAKE_SOURCE_DIR}/scripts/facts.py")
execute_process(
  COMMAND "${VELK_PYTHON}" "${CMAKE_SOURCE_DIR}/scripts/facts.py" --cmake "${VELK_FACTS_CMAKE}"
          --cpp "${VELK_GENERATED}/Facts.h" --asm "${VELK_GENERATED}/PayloadLayout.inc"
  RESULT_VARIABLE generated ERROR_VARIABLE problem)
if(NOT generated EQUAL 0)
  message(FATAL_ERROR " ${problem}")
endif()
include("${VELK_FACTS_CMAKE}")
include_directories("${VELK_GENERATED}")
