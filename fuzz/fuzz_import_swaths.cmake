# A card's A-B line folder holding fuzzed ".SHP"/".DBF" pairs (and a
# lower-case file beside them): the extension repair, then the import of
# the repaired file into an open field.
pelvan_add_fuzzer(fuzz_import_swaths fuzz_import_swaths.cpp LIBS pelvan_field)
