# The "survey" element of a site file read into a mesh, triangulated and queried.
pelvan_add_fuzzer(fuzz_survey_mesh fuzz_survey_mesh.cpp LIBS pelvan_operations)
