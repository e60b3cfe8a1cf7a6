# The Flex-Air driver's receive side: the line parser and the packet
# handlers, fed as the port would feed them (no port, no threads).
pelvan_add_fuzzer(fuzz_flex_air fuzz_flex_air.cpp LIBS pelvan_ratecontrol)
