# The GSR parser and the DCX packet it reads, built from their sources alone.
pelvan_add_fuzzer(fuzz_gsr fuzz_gsr.cpp LIBS pelvan_utilities Qt6::Core)
target_sources(fuzz_gsr PRIVATE
  ${CMAKE_SOURCE_DIR}/source/core/Receiver/GSRParser.cpp
  ${CMAKE_SOURCE_DIR}/source/core/Receiver/DCXPacket.cpp)
target_include_directories(fuzz_gsr PRIVATE ${CMAKE_SOURCE_DIR}/source/core ${CMAKE_SOURCE_DIR}/source/core/Receiver)
