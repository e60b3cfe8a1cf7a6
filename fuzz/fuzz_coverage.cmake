# The coverage history file, the row-assignment reader and the reload of a
# coverage shapefile group over bad bytes.
pelvan_add_fuzzer(fuzz_coverage fuzz_coverage.cpp LIBS pelvan_coverage pelvan_operations Qt6::Core)
