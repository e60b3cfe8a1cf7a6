# The ECU firmware file reader, header and image mode, on fuzzed files.
pelvan_add_fuzzer(fuzz_srecord fuzz_srecord.cpp LIBS pelvan_fwupload pelvan_utilities Qt6::Core)
