# 200 small keep-alive GETs: the request helper's client against libcurl with
# one reused easy handle, both on the same loopback server in the same run.
smsjobs_add_bench(http_bench SOURCES http_bench.cpp LIBS smsjobs_http CURL::libcurl Threads::Threads)
