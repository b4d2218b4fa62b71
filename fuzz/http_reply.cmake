# The reply reader of the request helper's HTTP client, fed from memory.
smsjobs_add_fuzzer(http_reply SOURCES http_reply.cpp LIBS smsjobs_http)
# No Qt code generation here: its working folder beside the executable would
# look like one more fuzz target.
set_target_properties(fuzz_http_reply PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
