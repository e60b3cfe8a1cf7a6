# The calibration hub's opening against a real manager and the scripted
# controller, and its handling of a second of 5 Hz steering information.
pelvan_add_benchmark(bench_calibration_hub pelvan_steering pelvan_receiver pelvan_test_support)
if(TARGET bench_calibration_hub)
  target_include_directories(bench_calibration_hub PRIVATE ${CMAKE_SOURCE_DIR}/tests/plugins/Steerline ${CMAKE_SOURCE_DIR}/tests/steering
    ${CMAKE_SOURCE_DIR}/tests/common)
endif()
