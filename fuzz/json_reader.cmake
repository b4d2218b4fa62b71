# The JSON reader under libFuzzer; scripts/fuzz seeds it with a scratch copy
# of the JSON corpus in tests/data plus fuzz/seeds/json_reader/.
smsjobs_add_fuzzer(json_reader SOURCES json_reader.cpp LIBS smsjobs_json)
# Nothing to generate here, and a fuzz_json_reader_autogen folder beside the
# executable would look like one more target to scripts/fuzz.
set_target_properties(fuzz_json_reader PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
