# The KOLP packet assembler, framing and packet log, built from their source
# alone (no threads, no bus).
pelvan_add_fuzzer(fuzz_kolp fuzz_kolp.cpp LIBS pelvan_utilities Qt6::Core)
target_sources(fuzz_kolp PRIVATE ${CMAKE_SOURCE_DIR}/source/core/Receiver/KOLPPacket.cpp)
target_include_directories(fuzz_kolp PRIVATE ${CMAKE_SOURCE_DIR}/source/core/Receiver)
