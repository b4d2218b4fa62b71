# The reply reader of the request helper's HTTP client, fed from memory.
smsjobs_add_fuzzer(http_reply SOURCES http_reply.cpp LIBS smsjobs_http)
