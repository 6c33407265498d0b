# The installer's sources as the libraries that the tests link, and the
# function that makes an installer program from them; the tests make variants
# of it (other system calls, other images) with this function. Each library
# compiles as one unit (a unity build), and only when a test uses it.

add_library(velk_install STATIC EXCLUDE_FROM_ALL ${velk_install_sources})
target_link_libraries(velk_install PUBLIC velk_wx ntdll)
add_dependencies(velk_install velk_lookalikes)
add_library(velk_core STATIC EXCLUDE_FROM_ALL ${velk_core_sources})
target_link_libraries(velk_core PUBLIC velk_install)
# Objects, not libraries: DllSearch.cpp and RunningFileHold.cpp work through
# constructors that nothing refers to, and the test build links its own
# system calls in place of these.
add_library(velk_main OBJECT EXCLUDE_FROM_ALL ${velk_main_sources} resources/installer.rc)
target_link_libraries(velk_main PRIVATE velk_wx)
add_library(velk_syscalls OBJECT EXCLUDE_FROM_ALL install/system/SystemCalls.cpp)
target_link_libraries(velk_syscalls PRIVATE velk_wx)
# The installation steps; an installer links them with the images of one
# payload (velk_add_payload, payload/CMakeLists.txt).
add_library(velk_steps STATIC EXCLUDE_FROM_ALL ${velk_steps_sources})
target_link_libraries(velk_steps PUBLIC velk_install)
set_target_properties(velk_install velk_core velk_steps velk_main velk_syscalls PROPERTIES UNITY_BUILD ON)

# An installer program from the start-up, one set of system calls and the
# images of one payload.
function(velk_add_installer target syscalls payload)
  add_executable(${target} WIN32 $<TARGET_OBJECTS:velk_main> $<TARGET_OBJECTS:${syscalls}>)
  target_link_libraries(${target} PRIVATE velk_core velk_steps ${payload})
endfunction()
