# cmake -DFOLDER=<dir> -DSEARCH=<dir;dir...|dir|...> -DOBJDUMP=<objdump> [-DROOTS=<dll;...>]
#       [-DSYSTEM=<dir>] -P WindowsRuntime.cmake
#
# Puts beside the programs in FOLDER every DLL they need that Windows does not
# ship: the DLLs each .exe and .dll of FOLDER imports (objdump -p), and the
# DLLs those import, to the end, looked up in SEARCH in order; ROOTS are DLLs
# the programs open at run time (libcurl), which no import table names. A DLL
# that is in no SEARCH folder must be one of Windows' own: one that SYSTEM (a
# folder of Windows' system DLLs, such as Wine's) does not hold either is an
# error, so a missing library shows here rather than on the operator's
# machine. Copies only what changed.
cmake_minimum_required(VERSION 3.25)
# A build step hands the folders over separated by "|": a ";" would not
# survive its command line.
string(REPLACE "|" ";" SEARCH "${SEARCH}")
if(NOT FOLDER OR NOT SEARCH OR NOT OBJDUMP)
  message(FATAL_ERROR "WindowsRuntime.cmake: FOLDER, SEARCH and OBJDUMP are required")
endif()

function(imports_of file out)
  execute_process(COMMAND "${OBJDUMP}" -p "${file}" OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${OBJDUMP} -p ${file} failed")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\n]+" lines "${dump}")
  set(names)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^DLL Name: *" "" name "${line}")
    string(STRIP "${name}" name)
    list(APPEND names "${name}")
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

function(find_dll name out)
  foreach(dir IN LISTS SEARCH)
    if(EXISTS "${dir}/${name}")
      set(${out} "${dir}/${name}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE queue "${FOLDER}/*.exe" "${FOLDER}/*.dll")
set(seen)
foreach(root IN LISTS ROOTS)
  find_dll("${root}" found)
  if(NOT found)
    message(FATAL_ERROR "WindowsRuntime.cmake: ${root} is in none of ${SEARCH}")
  endif()
  list(APPEND queue "${found}")
endforeach()

while(queue)
  list(POP_FRONT queue file)
  get_filename_component(name "${file}" NAME)
  string(TOLOWER "${name}" key)
  if(key IN_LIST seen)
    continue()
  endif()
  list(APPEND seen "${key}")
  # A DLL from a search folder goes beside the programs.
  get_filename_component(dir "${file}" DIRECTORY)
  if(NOT dir STREQUAL FOLDER AND NOT dir MATCHES "^${FOLDER}/")
    file(COPY_FILE "${file}" "${FOLDER}/${name}" ONLY_IF_DIFFERENT)
  endif()
  imports_of("${file}" names)
  foreach(import IN LISTS names)
    string(TOLOWER "${import}" import_key)
    if(import_key IN_LIST seen)
      continue()
    endif()
    find_dll("${import}" found)
    if(found)
      list(APPEND queue "${found}")
    elseif(EXISTS "${FOLDER}/${import}")
      list(APPEND queue "${FOLDER}/${import}")
    elseif(import_key MATCHES "^api-ms-win-" OR (SYSTEM AND EXISTS "${SYSTEM}/${import_key}"))
      list(APPEND seen "${import_key}")
    else()
      message(FATAL_ERROR "WindowsRuntime.cmake: ${name} needs ${import}, found in none of "
        "${SEARCH} and not one of Windows' own DLLs")
    endif()
  endforeach()
endwhile()
