# The Raven driver's receive side: the line assembler, the AR, C1 and C3
# readers and the rate command built from what they stored (no port).
pelvan_add_fuzzer(fuzz_raven fuzz_raven.cpp LIBS pelvan_ratecontrol)
