# The MID-TECH driver's receive side: the frame assembler and the status
# and configuration handlers, fed as the port would feed them.
pelvan_add_fuzzer(fuzz_midtech fuzz_midtech.cpp LIBS pelvan_ratecontrol)
