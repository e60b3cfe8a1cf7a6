# The ECU firmware file parser, header and image mode, on fuzzed files.
pelvan_add_fuzzer(fuzz_srecord fuzz_srecord.cpp LIBS pelvan_records)
