# The comms diagnostics' traffic lines (text and hex) through their rings,
# and the remote screen's lines and characters, from their sources alone.
pelvan_add_fuzzer(fuzz_port_traffic fuzz_port_traffic.cpp LIBS pelvan_utilities Qt6::Core)
target_sources(fuzz_port_traffic PRIVATE ${CMAKE_SOURCE_DIR}/source/core/Receiver/ReceiverFormText.cpp)
