# The main window's search end to end, against an anchor pipeline (libcurl,
# RapidJSON, QStrings and a minimal table model) measured in the same run.
# The reply is served by the tests' scripted loopback server.
find_path(SMSJOBS_RAPIDJSON_INCLUDE rapidjson/document.h)
if(SMSJOBS_RAPIDJSON_INCLUDE AND TARGET smsjobs_scripted_server)
  smsjobs_add_bench(search_bench SOURCES search_bench.cpp JobReplies.h
    LIBS smsjobs_forms smsjobs_jobs smsjobs_service smsjobs_rest smsjobs_json smsjobs_widgets
         smsjobs_data smsjobs_scripted_server CURL::libcurl Qt6::Widgets Qt6::Test)
  target_include_directories(search_bench PRIVATE ${SMSJOBS_RAPIDJSON_INCLUDE})
else()
  message(STATUS "search_bench skipped: needs rapidjson-dev and the test support library")
endif()
