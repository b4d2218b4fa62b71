# The Windows build: every program, module and DLL in the build folder's bin
# (SmsjobsLibrary.cmake), with the DLLs they need and Qt's plugins beside
# them, so that each program runs there as it will once installed. The
# installer (scripts/windows-package) takes the program from this layout.

# Qt's plugins a program of ours loads: the Windows platform and its style,
# and the offscreen platform the tests run on. The Windows styles are one
# plugin, named for the Vista style before Qt 6.7 and for the modern styles
# (Vista and Windows 11) since.
if(Qt6Core_VERSION VERSION_LESS 6.7)
  set(qt_style_plugin styles/qwindowsvistastyle.dll)
else()
  set(qt_style_plugin styles/qmodernwindowsstyle.dll)
endif()
set(qt_plugins platforms/qwindows.dll platforms/qoffscreen.dll ${qt_style_plugin})
get_target_property(qt_core_dll Qt6::Core IMPORTED_LOCATION_RELEASE)
get_filename_component(qt_bin "${qt_core_dll}" DIRECTORY)
get_filename_component(qt_prefix "${qt_bin}" DIRECTORY)

# Where the imported DLLs lie: our libraries' prefixes, then the compiler's
# runtime (libstdc++, libgcc, winpthread).
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
  OUTPUT_VARIABLE libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libwinpthread-1.dll
  OUTPUT_VARIABLE winpthread OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(libstdcxx_dir "${libstdcxx}" DIRECTORY)
get_filename_component(winpthread_dir "${winpthread}" REALPATH)
get_filename_component(winpthread_dir "${winpthread_dir}" DIRECTORY)
set(SMSJOBS_WINDOWS_DLL_SEARCH
  "${qt_bin}" "${SMSJOBS_WINDOWS_DEPS}/curl/bin" "${SMSJOBS_WINDOWS_DEPS}/icu/bin"
  "${SMSJOBS_WINDOWS_DEPS}/icu/lib" "${libstdcxx_dir}" "${winpthread_dir}"
  CACHE STRING "Folders the DLLs of a Windows build are taken from, in order")
# Wine's copies of Windows' own DLLs: what is there needs no copy of ours.
set(SMSJOBS_WINDOWS_SYSTEM_DLLS "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows"
  CACHE PATH "A folder of Windows' own DLLs")

set(bin "${PROJECT_BINARY_DIR}/bin")
set(plugin_commands)
foreach(plugin IN LISTS qt_plugins)
  get_filename_component(plugin_dir "${plugin}" DIRECTORY)
  list(APPEND plugin_commands
    COMMAND ${CMAKE_COMMAND} -E make_directory "${bin}/${plugin_dir}"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${qt_prefix}/plugins/${plugin}" "${bin}/${plugin}")
endforeach()
string(REPLACE ";" "|" search "${SMSJOBS_WINDOWS_DLL_SEARCH}")
add_custom_target(smsjobs_windows_runtime ALL
  ${plugin_commands}
  COMMAND ${CMAKE_COMMAND} "-DFOLDER=${bin}" "-DSEARCH=${search}" "-DOBJDUMP=${CMAKE_OBJDUMP}"
    -DROOTS=libcurl.dll "-DSYSTEM=${SMSJOBS_WINDOWS_SYSTEM_DLLS}"
    -P "${PROJECT_SOURCE_DIR}/cmake/WindowsRuntime.cmake"
  COMMENT "DLLs and Qt plugins beside the programs in bin"
  VERBATIM)
get_property(programs GLOBAL PROPERTY SMSJOBS_TEST_PROGRAMS)
get_property(modules GLOBAL PROPERTY SMSJOBS_MODULES)
add_dependencies(smsjobs_windows_runtime smsjobs ${programs} ${modules})

# The smallest Qt Widgets program with the main window's kinds of control,
# for bench/wine-startup: the program's start under Wine against it.
add_executable(startup_anchor "${PROJECT_SOURCE_DIR}/bench/startup_anchor.cpp")
target_link_libraries(startup_anchor PRIVATE Qt6::Widgets)
set_target_properties(startup_anchor PROPERTIES WIN32_EXECUTABLE ON)
add_dependencies(smsjobs_windows_runtime startup_anchor)
