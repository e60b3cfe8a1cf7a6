# A steering profile ("*.vdb", "*.cfg") read for a label and the model name.
pelvan_add_fuzzer(fuzz_vehicle_profile fuzz_vehicle_profile.cpp LIBS pelvan_gui)
