# The steering controller's packets: the assembler, the sorting by id and
# sum, the parameter replies and the relayed sentences, built from their
# sources alone (no threads, no bus).
pelvan_add_fuzzer(fuzz_steering_packet fuzz_steering_packet.cpp LIBS pelvan_utilities Qt6::Core)
target_sources(fuzz_steering_packet PRIVATE
  ${CMAKE_SOURCE_DIR}/source/core/Receiver/KOLPPacket.cpp
  ${CMAKE_SOURCE_DIR}/source/steering/SteeringPacket.cpp)
