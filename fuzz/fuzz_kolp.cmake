# The KOLP packet assembler, framing and packet log (no threads, no bus).
pelvan_add_fuzzer(fuzz_kolp fuzz_kolp.cpp LIBS pelvan_records pelvan_utilities Qt6::Core)
