# The reader of UTF-8 bytes against the reader of the decoded text, under
# libFuzzer; scripts/fuzz seeds it like json_reader.
smsjobs_add_fuzzer(json_utf8 SOURCES json_utf8.cpp LIBS smsjobs_json smsjobs_text)
