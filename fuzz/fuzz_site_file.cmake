# The levelling site file "Gradeon.xml": read, saved and read back.
pelvan_add_fuzzer(fuzz_site_file fuzz_site_file.cpp LIBS pelvan_operations)
