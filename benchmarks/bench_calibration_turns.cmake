# The steering gain and pump response time forms: from the end of a test in
# the scripted controller to its results on the form, through a real
# manager, and the GUI time of one poll's records.
pelvan_add_benchmark(bench_calibration_turns pelvan_steering pelvan_receiver pelvan_test_support)
if(TARGET bench_calibration_turns)
  target_include_directories(bench_calibration_turns PRIVATE ${CMAKE_SOURCE_DIR}/tests/plugins/Steerline ${CMAKE_SOURCE_DIR}/tests/steering
    ${CMAKE_SOURCE_DIR}/tests/common)
endif()
