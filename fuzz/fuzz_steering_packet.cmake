# The steering controller's packets: the assembler, the sorting by id and
# sum, the parameter replies and the relayed sentences (no threads, no bus).
pelvan_add_fuzzer(fuzz_steering_packet fuzz_steering_packet.cpp LIBS pelvan_records pelvan_utilities Qt6::Core)
