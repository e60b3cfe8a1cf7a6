# The levelling calibration run to its end on the blade plant, phase by
# phase, and the cost of one calibration tick.
pelvan_add_benchmark(bench_levelling_calibration pelvan_plugins pelvan_can pelvan_test_support)
if(TARGET bench_levelling_calibration)
  target_include_directories(bench_levelling_calibration PRIVATE ${CMAKE_SOURCE_DIR}/tests/plugins/GDControl
    ${CMAKE_SOURCE_DIR}/tests/common)
endif()
