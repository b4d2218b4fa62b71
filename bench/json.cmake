# ParseJSONValue against RapidJSON (with every string turned into a QString)
# and simdjson's DOM, on generated job replies. Both anchors are for this
# benchmark only.
find_package(simdjson QUIET)
find_path(SMSJOBS_RAPIDJSON_INCLUDE rapidjson/document.h)
if(simdjson_FOUND AND SMSJOBS_RAPIDJSON_INCLUDE)
  smsjobs_add_bench(json_bench SOURCES json_bench.cpp JobReplies.h
    LIBS smsjobs_json simdjson::simdjson)
  target_include_directories(json_bench PRIVATE ${SMSJOBS_RAPIDJSON_INCLUDE})
else()
  message(STATUS "json_bench skipped: needs rapidjson-dev and libsimdjson-dev")
endif()
