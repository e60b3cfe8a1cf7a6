# The ground speed calibration against a sensor of a known constant at three
# speeds, and the CAN frames of one second of a running valve calibration
# through the working-set master persona on the CAN test hub.
pelvan_add_benchmark(bench_ground_speed_cal pelvan_plugins pelvan_can pelvan_test_support)
if(TARGET bench_ground_speed_cal)
  target_include_directories(bench_ground_speed_cal PRIVATE ${CMAKE_SOURCE_DIR}/tests/plugins/PDControl)
endif()
