# The point, line and area feature group loaders fed bad shapefiles and
# tables.
pelvan_add_fuzzer(fuzz_feature_groups fuzz_feature_groups.cpp LIBS pelvan_field)
