# Test helpers shared by every test folder.
include(GoogleTest)
find_package(GTest REQUIRED)

# Test data kept in the repository (tests/data), third-party licences beside it.
set(SMSJOBS_TEST_DATA_DIR "${PROJECT_SOURCE_DIR}/tests/data")

# smsjobs_add_test(<name> [FRAME] [AUTOMOC] SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable. Its main (tests/support) makes a QCoreApplication;
# with FRAME it makes the product's application frame instead, offscreen when
# there is no display, for tests of widgets and windows. AUTOMOC for a test
# that declares a QObject subclass of its own.
function(smsjobs_add_test name)
  cmake_parse_arguments(T "FRAME;AUTOMOC" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  smsjobs_add_program_headers(${name} ${T_SOURCES})
  if(T_FRAME)
    target_link_libraries(${name} PRIVATE smsjobs_frame_test_main)
  else()
    target_link_libraries(${name} PRIVATE smsjobs_test_main)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS})
  smsjobs_link_modules(${name})
  if(T_AUTOMOC)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
  target_compile_definitions(${name} PRIVATE
    SMSJOBS_TEST_DATA_DIR="${SMSJOBS_TEST_DATA_DIR}"
    SMSJOBS_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # A Windows build's tests run under Wine, one program at a time, from
  # scripts/windows-check: their names go in test-programs.txt.
  if(CMAKE_CROSSCOMPILING)
    set_property(GLOBAL APPEND PROPERTY SMSJOBS_TEST_PROGRAMS ${name})
    file(GENERATE OUTPUT "${PROJECT_BINARY_DIR}/test-programs/${name}"
      CONTENT "$<TARGET_FILE_NAME:${name}>\n")
    return()
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;http_proxy=;https_proxy=;all_proxy=;HTTP_PROXY=;HTTPS_PROXY=;ALL_PROXY=;no_proxy=127.0.0.1,localhost"
      TIMEOUT 300)
endfunction()
