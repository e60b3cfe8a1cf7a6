# The steering link's load while each calibration wizard that runs with the
# controller is open and polling, and a Next press's way to the step shown.
pelvan_add_benchmark(bench_calibration_polls pelvan_steering pelvan_receiver pelvan_test_support)
if(TARGET bench_calibration_polls)
  target_include_directories(bench_calibration_polls PRIVATE ${CMAKE_SOURCE_DIR}/tests/plugins/Steerline ${CMAKE_SOURCE_DIR}/tests/steering
    ${CMAKE_SOURCE_DIR}/tests/common)
endif()
