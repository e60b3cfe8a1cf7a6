# The valve-module calibration form's 10 ms tick during a whole AutoCal on
# the blade plant, through a valve persona on the CAN test hub.
pelvan_add_benchmark(bench_valve_calibration_form pelvan_plugins pelvan_can pelvan_test_support)
if(TARGET bench_valve_calibration_form)
  target_include_directories(bench_valve_calibration_form PRIVATE ${CMAKE_SOURCE_DIR}/tests/plugins/GDControl
    ${CMAKE_SOURCE_DIR}/tests/common)
endif()
