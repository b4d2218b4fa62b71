# How every target of the project is made, so that the layers are checked by
# the compiler as well as by the linker.
#
# Headers are included by their path from the source root
# ("platform/json/JSONValue.h"), but the source root itself is on no target's
# include path. Each target reaches a header through a folder of links in the
# build tree, include/<target>/<scope>/<path from the source root>, and a
# library exports only the folder of its public headers. So a file sees the
# headers of its own target and of the libraries it links, nothing else:
# including a header of a higher layer, of a library one does not link, or a
# library's private header fails to compile ("No such file or directory").

# smsjobs_stage_headers(<target> <PUBLIC|PRIVATE|INTERFACE> <headers...>)
# Makes <headers...> (paths relative to the current source folder) visible by
# their path from the source root to <target>, and with PUBLIC or INTERFACE
# to whatever links <target>.
function(smsjobs_stage_headers target scope)
  set(root "${PROJECT_BINARY_DIR}/include/${target}/${scope}")
  # A header dropped or moved since the last configure leaves no link behind.
  file(REMOVE_RECURSE "${root}")
  foreach(header IN LISTS ARGN)
    get_filename_component(real "${header}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    file(RELATIVE_PATH path "${PROJECT_SOURCE_DIR}" "${real}")
    get_filename_component(dir "${root}/${path}" DIRECTORY)
    file(MAKE_DIRECTORY "${dir}")
    file(CREATE_LINK "${real}" "${root}/${path}" SYMBOLIC)
  endforeach()
  if(ARGN)
    target_include_directories(${target} ${scope} "${root}")
  endif()
endfunction()

# smsjobs_add_library(<name> [AUTOMOC]
#                     SOURCES <.cpp files and public headers...>
#                     [PRIVATE_HEADERS <headers only this library includes...>]
#                     [PUBLIC <targets...>] [PRIVATE <targets...>])
# One static library of one folder. Every header in SOURCES is public: the
# library's users include it. PUBLIC and PRIVATE are what it links; link a
# library PUBLIC when one of your public headers includes one of its headers.
# A library without .cpp files (only headers) is an INTERFACE library.
function(smsjobs_add_library name)
  cmake_parse_arguments(L "AUTOMOC" "" "SOURCES;PRIVATE_HEADERS;PUBLIC;PRIVATE" ${ARGN})
  if(L_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "smsjobs_add_library(${name}): unknown arguments ${L_UNPARSED_ARGUMENTS}")
  endif()
  set(public_headers ${L_SOURCES})
  list(FILTER public_headers INCLUDE REGEX "\\.h$")
  set(compiled ${L_SOURCES})
  list(FILTER compiled INCLUDE REGEX "\\.cpp$")

  if(compiled)
    add_library(${name} STATIC ${L_SOURCES} ${L_PRIVATE_HEADERS})
    smsjobs_stage_headers(${name} PUBLIC ${public_headers})
    smsjobs_stage_headers(${name} PRIVATE ${L_PRIVATE_HEADERS})
    target_link_libraries(${name} PUBLIC ${L_PUBLIC} PRIVATE ${L_PRIVATE})
  else()
    if(L_PRIVATE_HEADERS OR L_PRIVATE)
      message(FATAL_ERROR "smsjobs_add_library(${name}): a header-only library has nothing private")
    endif()
    add_library(${name} INTERFACE ${public_headers})
    smsjobs_stage_headers(${name} INTERFACE ${public_headers})
    target_link_libraries(${name} INTERFACE ${L_PUBLIC})
  endif()
  if(L_AUTOMOC)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
endfunction()

# Where the modules go: lib/<multiarch triplet>/smsjobs, Debian's place for a
# package's private libraries, under /usr once installed and under the build
# folder in the build tree, so that a program finds them in the same place
# beside its own folder in both. Programs in deeper folders (the tests) get a
# link named lib beside their folder (smsjobs_link_modules).
# SMSJOBS_MODULE_FROM_PROGRAM is that place seen from the program's folder.
#
# On Windows a program finds its DLLs beside itself: every program, module
# and DLL of the build goes into the build folder's bin, and the installed
# program's folder holds them all.
if(WIN32)
  set(SMSJOBS_MODULE_SUBDIR ".")
  set(SMSJOBS_MODULE_DIR "${PROJECT_BINARY_DIR}/bin")
  set(SMSJOBS_MODULE_FROM_PROGRAM "")
  set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${SMSJOBS_MODULE_DIR}")
else()
  if(CMAKE_LIBRARY_ARCHITECTURE)
    set(SMSJOBS_MODULE_SUBDIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}/smsjobs")
  else()
    set(SMSJOBS_MODULE_SUBDIR "lib/smsjobs")
  endif()
  set(SMSJOBS_MODULE_DIR "${PROJECT_BINARY_DIR}/${SMSJOBS_MODULE_SUBDIR}")
  set(SMSJOBS_MODULE_FROM_PROGRAM "../${SMSJOBS_MODULE_SUBDIR}/")
endif()

# smsjobs_add_module(<name> SOURCES <files...> [PRIVATE <targets...>])
# One folder built as a module that the program opens with dlopen when it
# first needs it, rather than linking it (and what it links) at start. Its
# headers are its own; it reaches the interface it implements by linking the
# library that declares it. Installed, stripped, with the others.
function(smsjobs_add_module name)
  cmake_parse_arguments(M "" "" "SOURCES;PRIVATE" ${ARGN})
  if(M_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "smsjobs_add_module(${name}): unknown arguments ${M_UNPARSED_ARGUMENTS}")
  endif()
  add_library(${name} MODULE ${M_SOURCES})
  # Nothing links a module, so its headers are seen as a program's are.
  smsjobs_add_program_headers(${name} ${M_SOURCES})
  target_link_libraries(${name} PRIVATE ${M_PRIVATE})
  set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${SMSJOBS_MODULE_DIR}")
  smsjobs_install_stripped(${name} LIBRARY "${SMSJOBS_MODULE_SUBDIR}")
  set_property(GLOBAL APPEND PROPERTY SMSJOBS_MODULES ${name})
endfunction()

# smsjobs_install_stripped(<target> <RUNTIME|LIBRARY> <destination>)
# Installs a program or a module. A stripping install (the package) also
# drops the compiler's and the C runtime's identification notes, as Debian's
# own packages do.
function(smsjobs_install_stripped target kind destination)
  # A library is read, not run: Debian installs shared objects 0644.
  set(permissions)
  if(kind STREQUAL LIBRARY)
    set(permissions PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
  install(TARGETS ${target} ${kind} DESTINATION "${destination}" ${permissions})
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/$<TARGET_FILE_NAME:${target}>\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endfunction()

# smsjobs_link_modules(<target>)
# A program outside the build folder's first level finds the modules all the
# same: a link named lib beside its folder leads to the build folder's lib.
# The program also depends on them, so that building it builds them.
function(smsjobs_link_modules target)
  get_filename_component(parent "${CMAKE_CURRENT_BINARY_DIR}" DIRECTORY)
  if(NOT WIN32 AND NOT parent STREQUAL PROJECT_BINARY_DIR)
    file(MAKE_DIRECTORY "${PROJECT_BINARY_DIR}/lib")
    if(NOT EXISTS "${parent}/lib" AND NOT IS_SYMLINK "${parent}/lib")
      file(CREATE_LINK "${PROJECT_BINARY_DIR}/lib" "${parent}/lib" SYMBOLIC)
    endif()
  endif()
  get_property(modules GLOBAL PROPERTY SMSJOBS_MODULES)
  if(modules)
    add_dependencies(${target} ${modules})
  endif()
endfunction()

# smsjobs_add_program_headers(<target> <sources...>)
# For an executable (a test, a benchmark, a fuzz target) or a module: the
# headers among its own sources become visible to it by their path from the
# source root.
function(smsjobs_add_program_headers target)
  set(headers ${ARGN})
  list(FILTER headers INCLUDE REGEX "\\.h$")
  smsjobs_stage_headers(${target} PRIVATE ${headers})
endfunction()
