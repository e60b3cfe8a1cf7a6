# The NMEA cutter, parser and GGA framer, built from their sources alone (no
# threads, no bus).
pelvan_add_fuzzer(fuzz_nmea fuzz_nmea.cpp LIBS pelvan_fpl pelvan_utilities Qt6::Core)
target_sources(fuzz_nmea PRIVATE
  ${CMAKE_SOURCE_DIR}/source/core/Receiver/NMEASentenceParser.cpp
  ${CMAKE_SOURCE_DIR}/source/core/Receiver/GPSDateTime.cpp
  ${CMAKE_SOURCE_DIR}/source/core/PortClock.cpp
  ${CMAKE_SOURCE_DIR}/source/core/Receiver/NMEAPacket.cpp)
target_include_directories(fuzz_nmea PRIVATE
  ${CMAKE_SOURCE_DIR}/source/core ${CMAKE_SOURCE_DIR}/source/core/Receiver ${CMAKE_SOURCE_DIR}/source/core/Guidance)
