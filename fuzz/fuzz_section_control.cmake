# Section switching over arbitrary coverage, settings and fixes.
pelvan_add_fuzzer(fuzz_section_control fuzz_section_control.cpp LIBS pelvan_coverage pelvan_operations Qt6::Core)
