# The three feature dictionary decoders and the dictionary file reader fed
# bad lines and files.
pelvan_add_fuzzer(fuzz_feature_dictionary fuzz_feature_dictionary.cpp LIBS pelvan_field)
