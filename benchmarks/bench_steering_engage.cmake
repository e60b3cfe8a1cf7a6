# From a press on the engage button to the engage command on the serial line,
# and the repaints of unchanged controller reports.
pelvan_add_benchmark(bench_steering_engage pelvan_steering pelvan_receiver pelvan_test_support)
if(TARGET bench_steering_engage)
  target_include_directories(bench_steering_engage PRIVATE ${CMAKE_SOURCE_DIR}/tests/plugins/Steerline ${CMAKE_SOURCE_DIR}/tests/steering
    ${CMAKE_SOURCE_DIR}/tests/common)
endif()
