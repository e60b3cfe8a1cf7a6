# The DCX framer and the GGA framer on one byte stream, built from their
# sources alone (no threads, no bus).
pelvan_add_fuzzer(fuzz_dcx fuzz_dcx.cpp LIBS pelvan_fpl pelvan_utilities Qt6::Core)
target_sources(fuzz_dcx PRIVATE
  ${CMAKE_SOURCE_DIR}/source/core/Receiver/DCXPacket.cpp
  ${CMAKE_SOURCE_DIR}/source/core/Receiver/NMEAPacket.cpp
  ${CMAKE_SOURCE_DIR}/source/core/Receiver/NMEASentenceParser.cpp
  ${CMAKE_SOURCE_DIR}/source/core/Receiver/GPSDateTime.cpp
  ${CMAKE_SOURCE_DIR}/source/core/PortClock.cpp)
target_include_directories(fuzz_dcx PRIVATE
  ${CMAKE_SOURCE_DIR}/source/core ${CMAKE_SOURCE_DIR}/source/core/Receiver ${CMAKE_SOURCE_DIR}/source/core/Guidance)
