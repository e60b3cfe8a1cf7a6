# Field settings, origin file names, the pause file and the three data
# dictionary readers fed bad input.
pelvan_add_fuzzer(fuzz_field fuzz_field.cpp LIBS pelvan_field)
