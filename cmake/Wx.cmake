# Imports the static wxWidgets build (base and core) as the target velk_wx.
# The configuration script itself: bin/wx-config links to where wx was
# configured, not to the cache folder it was moved into.
file(GLOB wx_config "${VELK_WX_PREFIX}/lib/wx/config/*")
if(NOT VELK_WX_PREFIX OR NOT wx_config)
  message(FATAL_ERROR "VELK_WX_PREFIX must name the wxWidgets build of scripts/setup.sh "
                      "(run: cmake --preset windows -DVELK_WX_PREFIX=$(scripts/setup.sh))")
endif()
execute_process(COMMAND "${wx_config}" --prefix=${VELK_WX_PREFIX} --static=yes --unicode=yes --cxxflags
                OUTPUT_VARIABLE wx_cxxflags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${wx_config}" --prefix=${VELK_WX_PREFIX} --static=yes --unicode=yes --libs base,core
                OUTPUT_VARIABLE wx_libs OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
separate_arguments(wx_cxxflags UNIX_COMMAND "${wx_cxxflags}")
separate_arguments(wx_libs UNIX_COMMAND "${wx_libs}")

add_library(velk_wx INTERFACE)
foreach(flag IN LISTS wx_cxxflags)
  if(flag MATCHES "^-I(.*)")
    # System includes: wx's own headers are not held to our warning flags.
    target_include_directories(velk_wx SYSTEM INTERFACE "${CMAKE_MATCH_1}")
  elseif(flag MATCHES "^-D(.*)")
    target_compile_definitions(velk_wx INTERFACE "${CMAKE_MATCH_1}")
  endif()
endforeach()
# -mthreads and -mwindows come from the targets themselves.
list(FILTER wx_libs EXCLUDE REGEX "^-mthreads$|^-mwindows$|^-Wl,--subsystem")

# VERSION.dll and OLEACC.dll (wx's) and NORMALIZ.dll and RSTRTMGR.dll (the
# installer's) are not always taken from the system folder, so they are
# imported through delay-load stubs (see app/startup/DllSearch.cpp).
set(delay_libs)
foreach(dll version oleacc normaliz rstrtmgr)
  set(def "${CMAKE_CURRENT_LIST_DIR}/delayload/${dll}.def")
  set(lib "${CMAKE_BINARY_DIR}/delayload/lib${dll}_delay.a")
  add_custom_command(OUTPUT "${lib}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/delayload"
    COMMAND x86_64-w64-mingw32-dlltool --input-def "${def}" --output-delaylib "${lib}"
    DEPENDS "${def}" VERBATIM)
  list(APPEND delay_libs "${lib}")
  list(REMOVE_ITEM wx_libs "-l${dll}")
endforeach()
add_custom_target(velk_delayload DEPENDS ${delay_libs})
add_library(velk_delay_imports INTERFACE)
add_dependencies(velk_delay_imports velk_delayload)
target_link_libraries(velk_delay_imports INTERFACE ${delay_libs})

target_link_libraries(velk_wx INTERFACE ${wx_libs} velk_delay_imports)
