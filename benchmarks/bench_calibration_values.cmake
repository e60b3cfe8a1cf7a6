# The orientation form's press to its repainted picture, and the link load of
# the raw sensor polls of the override and line acquisition forms.
pelvan_add_benchmark(bench_calibration_values pelvan_steering pelvan_receiver pelvan_test_support)
if(TARGET bench_calibration_values)
  target_include_directories(bench_calibration_values PRIVATE ${CMAKE_SOURCE_DIR}/tests/plugins/Steerline ${CMAKE_SOURCE_DIR}/tests/steering
    ${CMAKE_SOURCE_DIR}/tests/common)
endif()
