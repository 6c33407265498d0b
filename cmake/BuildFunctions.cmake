# The functions that make an installer program; the tests make variants of it
# (other system calls, other images) with the same functions.

# The installation steps, compiled against the images (and their size
# constants) of one payload (velk_add_payload, payload/CMakeLists.txt).
function(velk_add_steps target payload)
  add_library(${target} STATIC "${CMAKE_SOURCE_DIR}/install/Installation.cpp"
                               "${CMAKE_SOURCE_DIR}/install/cDriverSetup.cpp"
                               "${CMAKE_SOURCE_DIR}/install/cInstallationLock.cpp")
  target_link_libraries(${target} PUBLIC ${payload} velk_install)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON)
endfunction()

# An installer program from the start-up, one set of system calls and one
# set of installation steps.
function(velk_add_installer target syscalls steps)
  add_executable(${target} WIN32 $<TARGET_OBJECTS:velk_main> $<TARGET_OBJECTS:${syscalls}>)
  target_link_libraries(${target} PRIVATE velk_core ${steps})
endfunction()
