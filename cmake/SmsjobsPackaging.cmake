# The Debian package (cpack --preset release, or scripts/package): the program,
# its desktop entry and icons (app/), and the documents Debian asks for.
include(GNUInstallDirs)

set(SMSJOBS_PACKAGE_VERSION
  "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}")
# The project has no mail address; the reserved domain .invalid says so
# (Debian refuses localhost).
set(SMSJOBS_PACKAGE_MAINTAINER "The smsjobs authors <smsjobs@smsjobs.invalid>")
set(package_sources "${PROJECT_SOURCE_DIR}/cmake/package")
set(package_build "${PROJECT_BINARY_DIR}/package")

# The changelog's latest entry names the version the package is given; a
# release that forgets the changelog should not build.
file(STRINGS "${package_sources}/changelog.Debian" changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^smsjobs \\(${SMSJOBS_PACKAGE_VERSION}\\) ")
  message(FATAL_ERROR "cmake/package/changelog.Debian: the latest entry is "
    "'${changelog_head}', the project is ${SMSJOBS_PACKAGE_VERSION}")
endif()

# copyright in the machine-readable format, from LICENSE: its copyright line
# and its permission text, indented, blank lines as " .".
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/LICENSE")
file(READ "${PROJECT_SOURCE_DIR}/LICENSE" license)
if(NOT license MATCHES "\nCopyright \\(c\\) ([^\n]+)\n+(.+[^\n])\n*$")
  message(FATAL_ERROR "LICENSE: no 'Copyright (c) ...' line followed by the licence text")
endif()
set(SMSJOBS_COPYRIGHT "${CMAKE_MATCH_1}")
string(REPLACE "\n\n" "\n.\n" license_text "${CMAKE_MATCH_2}")
string(REPLACE "\n" "\n " license_text " ${license_text}")
set(SMSJOBS_LICENSE_TEXT "${license_text}")
configure_file("${package_sources}/copyright.in" "${package_build}/copyright" @ONLY)

configure_file("${package_sources}/smsjobs.1.in" "${package_build}/smsjobs.1" @ONLY)

# Debian wants these two compressed with gzip -9n (no name, no time stamp),
# so the package is the same from one build to the next.
set(compressed)
foreach(doc IN ITEMS
    "${package_sources}/changelog.Debian"
    "${package_build}/smsjobs.1")
  get_filename_component(name "${doc}" NAME)
  set(out "${package_build}/gz/${name}.gz")
  add_custom_command(OUTPUT "${out}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${package_build}/gz"
    COMMAND "${CMAKE_COMMAND}" -E copy "${doc}" "${package_build}/gz/${name}"
    COMMAND gzip -9nf "${package_build}/gz/${name}"
    DEPENDS "${doc}"
    VERBATIM)
  list(APPEND compressed "${out}")
endforeach()
add_custom_target(smsjobs_package_docs ALL DEPENDS ${compressed})

install(FILES
    "${PROJECT_SOURCE_DIR}/README.md"
    "${package_build}/copyright"
    "${package_build}/gz/changelog.Debian.gz"
  DESTINATION "${CMAKE_INSTALL_DOCDIR}")
install(FILES "${package_build}/gz/smsjobs.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME smsjobs)
set(CPACK_PACKAGE_VERSION "${SMSJOBS_PACKAGE_VERSION}")
set(CPACK_PACKAGE_CONTACT "${SMSJOBS_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SMSJOBS_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop client for an SMS job web service")
# The host is part of the build, so the description names the one this
# package talks to.
set(CPACK_PACKAGE_DESCRIPTION [=[
smsjobs looks up the SMS jobs of a phone number on an SMS job web service
and shows them in an editable grid with a record navigator. Nothing is sent
back to the service and nothing is stored.

The service host is compiled in: this package asks
http://@SMSJOBS_SERVICE_HOST@/ws/sJobSMS.php. For another host, build the
package from source with scripts/package -DSMSJOBS_SERVICE_HOST=host[:port].]=])
string(CONFIGURE "${CPACK_PACKAGE_DESCRIPTION}" CPACK_PACKAGE_DESCRIPTION @ONLY)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcurl is opened on the first transfer, not linked, so dpkg-shlibdeps does
# not see it: the package that holds the library this build found is named
# here, bound below by the version built against.
find_library(SMSJOBS_CURL_SONAME NAMES libcurl.so.4 REQUIRED)
file(REAL_PATH "${SMSJOBS_CURL_SONAME}" curl_library)
execute_process(COMMAND dpkg-query --search "${curl_library}"
  OUTPUT_VARIABLE curl_owner OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
string(REGEX REPLACE ":.*" "" curl_package "${curl_owner}")
execute_process(COMMAND dpkg-query --show "--showformat=\${Version}" "${curl_package}"
  OUTPUT_VARIABLE curl_version OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
string(REGEX REPLACE "-[^-]*$" "" curl_version "${curl_version}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${curl_package} (>= ${curl_version})")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE
  GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}")
include(CPack)
