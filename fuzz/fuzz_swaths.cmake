# The field's stored-swath table (Swaths.shp, .shx, .dbf) loaded from bad
# bytes, with the rescue and rebuild of its attribute table, and the same
# files imported as a swath-layout line file.
pelvan_add_fuzzer(fuzz_swaths fuzz_swaths.cpp LIBS pelvan_field)
