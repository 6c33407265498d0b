# The installer's sources as the libraries that the tests link, and the
# functions that make an installer program from them; the tests make variants
# of it (other system calls, other images) with these functions. Each library
# compiles as one unit (a unity build), and only when a test uses it.

set(velk_steps_sources install/Installation.cpp install/cDriverSetup.cpp install/cInstallationLock.cpp)

add_library(velk_install STATIC EXCLUDE_FROM_ALL ${velk_install_sources})
target_link_libraries(velk_install PUBLIC velk_wx ntdll)
add_library(velk_core STATIC EXCLUDE_FROM_ALL ${velk_core_sources})
target_link_libraries(velk_core PUBLIC velk_install)
# Objects, not libraries: DllSearch.cpp and RunningFileHold.cpp work through
# constructors that nothing refers to, and the test build links its own
# system calls in place of these.
add_library(velk_main OBJECT EXCLUDE_FROM_ALL ${velk_main_sources} resources/installer.rc)
target_link_libraries(velk_main PRIVATE velk_wx)
add_library(velk_syscalls OBJECT EXCLUDE_FROM_ALL install/SystemCalls.cpp)
target_link_libraries(velk_syscalls PRIVATE velk_wx)
set_target_properties(velk_install velk_core velk_main velk_syscalls PROPERTIES UNITY_BUILD ON)

# The installation steps, compiled against the images (and their size
# constants) of one payload (velk_add_payload, payload/CMakeLists.txt).
function(velk_add_steps target payload)
  list(TRANSFORM velk_steps_sources PREPEND "${CMAKE_SOURCE_DIR}/" OUTPUT_VARIABLE sources)
  add_library(${target} STATIC EXCLUDE_FROM_ALL ${sources})
  target_link_libraries(${target} PUBLIC ${payload} velk_install)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON)
endfunction()

# An installer program from the start-up, one set of system calls and one
# set of installation steps.
function(velk_add_installer target syscalls steps)
  add_executable(${target} WIN32 $<TARGET_OBJECTS:velk_main> $<TARGET_OBJECTS:${syscalls}>)
  target_link_libraries(${target} PRIVATE velk_core ${steps})
endfunction()
