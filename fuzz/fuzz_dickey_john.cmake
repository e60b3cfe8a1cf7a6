# The DICKEY-john driver's receive side: the packet assembler and the
# packet reader, fed as the port would feed them (no port, no threads).
pelvan_add_fuzzer(fuzz_dickey_john fuzz_dickey_john.cpp LIBS pelvan_ratecontrol)
