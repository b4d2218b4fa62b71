# The program's start against the smallest Qt Widgets program with the same
# kinds of control, each a process of its own on an Xvfb display the
# benchmark starts. Built where the XCB headers are (Qt's X11 platform
# plugin needs them anyway).
find_path(SMSJOBS_XCB_INCLUDE xcb/xcb.h)
find_library(SMSJOBS_XCB_LIBRARY xcb)
add_executable(startup_anchor startup_anchor.cpp)
target_link_libraries(startup_anchor PRIVATE Qt6::Widgets)
if(SMSJOBS_XCB_INCLUDE AND SMSJOBS_XCB_LIBRARY)
  add_executable(startup_bench startup_bench.cpp)
  target_include_directories(startup_bench PRIVATE ${SMSJOBS_XCB_INCLUDE})
  target_link_libraries(startup_bench PRIVATE ${SMSJOBS_XCB_LIBRARY})
  target_compile_definitions(startup_bench PRIVATE
    SMSJOBS_PROGRAM="$<TARGET_FILE:smsjobs>"
    SMSJOBS_STARTUP_ANCHOR="$<TARGET_FILE:startup_anchor>")
  add_dependencies(startup_bench smsjobs startup_anchor)
else()
  message(STATUS "startup_bench skipped: needs the XCB headers (libxcb1-dev)")
endif()
