# The configuration group files: load, merge, read and a save that must load
# back to the same bytes.
pelvan_add_fuzzer(fuzz_config fuzz_config.cpp LIBS pelvan_utilities Qt6::Core)
