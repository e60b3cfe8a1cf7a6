# Fuzzed device records into both buses' stacks, stepped by the fake CAN clock.
pelvan_add_fuzzer(fuzz_can fuzz_can.cpp LIBS pelvan_can pelvan_platform pelvan_utilities Qt6::Core)
