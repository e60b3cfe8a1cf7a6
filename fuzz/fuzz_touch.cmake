# The touch panel's packet stream, built from its source alone (no windows).
pelvan_add_fuzzer(fuzz_touch fuzz_touch.cpp LIBS)
target_sources(fuzz_touch PRIVATE ${CMAKE_SOURCE_DIR}/source/core/GUI/TouchPacket.cpp)
target_include_directories(fuzz_touch PRIVATE ${CMAKE_SOURCE_DIR}/source/core/GUI)
