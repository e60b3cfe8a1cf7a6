# The survey text "MultiPlane.txt": imported, exported and imported again.
pelvan_add_fuzzer(fuzz_survey_text fuzz_survey_text.cpp LIBS pelvan_operations)
