# Fuzzed NMEA text through the sentence parser into the guidance thread's
# handling and task on a fake guidance clock, against an A-B line.
pelvan_add_fuzzer(fuzz_position_road fuzz_position_road.cpp LIBS pelvan_guidance pelvan_fpl pelvan_utilities Qt6::Core)
target_sources(fuzz_position_road PRIVATE
  ${CMAKE_SOURCE_DIR}/source/core/Receiver/NMEASentenceParser.cpp
  ${CMAKE_SOURCE_DIR}/source/core/Receiver/GPSDateTime.cpp
  ${CMAKE_SOURCE_DIR}/source/core/PortClock.cpp
  ${CMAKE_SOURCE_DIR}/source/core/Receiver/NMEAPacket.cpp)
target_include_directories(fuzz_position_road PRIVATE
  ${CMAKE_SOURCE_DIR}/source/core ${CMAKE_SOURCE_DIR}/source/core/Receiver ${CMAKE_SOURCE_DIR}/source/core/Guidance)
