# Cross-compiling for Windows x86-64 with Debian's mingw-w64 (posix threads).
# Used by the windows preset and by scripts/windows-deps for Qt, libcurl,
# ICU and GoogleTest, so every piece is built by the same compiler.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(SMSJOBS_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${SMSJOBS_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SMSJOBS_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${SMSJOBS_MINGW_TRIPLET}-windres)
set(CMAKE_AR /usr/bin/${SMSJOBS_MINGW_TRIPLET}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/${SMSJOBS_MINGW_TRIPLET}-ranlib CACHE FILEPATH "")

# The libraries scripts/windows-deps built, one prefix each, found before
# the compiler's own: SMSJOBS_WINDOWS_DEPS, or the script's default folder
# for this machine's Debian release.
if(DEFINED ENV{SMSJOBS_WINDOWS_DEPS})
  set(SMSJOBS_WINDOWS_DEPS "$ENV{SMSJOBS_WINDOWS_DEPS}")
else()
  file(STRINGS /etc/os-release codename REGEX "^VERSION_CODENAME=")
  string(REGEX REPLACE "^VERSION_CODENAME=\"?([^\"]*)\"?$" "\\1" codename "${codename}")
  if(DEFINED ENV{XDG_CACHE_HOME})
    set(SMSJOBS_WINDOWS_DEPS "$ENV{XDG_CACHE_HOME}/smsjobs/windows-${codename}")
  else()
    set(SMSJOBS_WINDOWS_DEPS "$ENV{HOME}/.cache/smsjobs/windows-${codename}")
  endif()
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${SMSJOBS_MINGW_TRIPLET})
foreach(prefix qt curl icu gtest)
  if(IS_DIRECTORY "${SMSJOBS_WINDOWS_DEPS}/${prefix}")
    list(PREPEND CMAKE_FIND_ROOT_PATH "${SMSJOBS_WINDOWS_DEPS}/${prefix}")
  endif()
endforeach()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Qt's code generators (moc, rcc, uic) are the host's own, of the same
# version as the Qt being linked. dpkg-architecture is asked without CC,
# which can name the cross compiler while CMake tries the compilers, so that
# it answers for the host without a warning on every try (dpkg 1.22 warns).
find_program(SMSJOBS_HOST_DPKG_ARCHITECTURE dpkg-architecture)
set(QT_HOST_PATH /usr CACHE PATH "")
if(SMSJOBS_HOST_DPKG_ARCHITECTURE)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=CC --unset=CXX
    ${SMSJOBS_HOST_DPKG_ARCHITECTURE} -qDEB_HOST_MULTIARCH
    OUTPUT_VARIABLE host_multiarch OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${host_multiarch}/cmake CACHE PATH "")
endif()
