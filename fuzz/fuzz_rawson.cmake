# The Rawson driver's receive side: status bytes as the port delivers them
# (no port).
pelvan_add_fuzzer(fuzz_rawson fuzz_rawson.cpp LIBS pelvan_ratecontrol)
