pelvan_add_fuzzer(fuzz_dbase fuzz_dbase.cpp LIBS pelvan_fieldfiles)
