# The boom-controller ".fw2" file: header checks, record checks and blocks.
pelvan_add_fuzzer(fuzz_fw2 fuzz_fw2.cpp LIBS pelvan_fwupload pelvan_records pelvan_can pelvan_utilities Qt6::Core)
