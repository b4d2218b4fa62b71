# The JSON reader under libFuzzer; scripts/fuzz seeds it with a scratch copy
# of the JSON corpus in tests/data plus fuzz/seeds/json_reader/.
smsjobs_add_fuzzer(json_reader SOURCES json_reader.cpp LIBS smsjobs_json smsjobs_core)
