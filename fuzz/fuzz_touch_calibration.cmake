# The touch calibration file reader and the calibrated transform.
pelvan_add_fuzzer(fuzz_touch_calibration fuzz_touch_calibration.cpp LIBS)
target_sources(fuzz_touch_calibration PRIVATE ${CMAKE_SOURCE_DIR}/source/core/GUI/TouchPacket.cpp)
target_include_directories(fuzz_touch_calibration PRIVATE ${CMAKE_SOURCE_DIR}/source/core/GUI)
