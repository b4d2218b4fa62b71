# Test helpers shared by every test folder.
include(GoogleTest)
find_package(GTest REQUIRED)

# Test data kept in the repository (tests/data), third-party licences beside it.
set(SMSJOBS_TEST_DATA_DIR "${PROJECT_SOURCE_DIR}/tests/data")

# smsjobs_add_test(<name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable run through the shared test main (tests/support),
# which creates the product's application object, offscreen when there is no display.
function(smsjobs_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE smsjobs_test_main ${T_LIBS})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;http_proxy=;https_proxy=;all_proxy=;HTTP_PROXY=;HTTPS_PROXY=;ALL_PROXY=;no_proxy=127.0.0.1,localhost"
      TIMEOUT 300)
endfunction()
