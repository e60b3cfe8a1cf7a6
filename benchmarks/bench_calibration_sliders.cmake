# The calibration forms' slider drags and centre echo against a real manager
# and the scripted controller's calibration pages.
pelvan_add_benchmark(bench_calibration_sliders pelvan_steering pelvan_receiver pelvan_test_support)
if(TARGET bench_calibration_sliders)
  target_include_directories(bench_calibration_sliders PRIVATE ${CMAKE_SOURCE_DIR}/tests/plugins/Steerline ${CMAKE_SOURCE_DIR}/tests/steering
    ${CMAKE_SOURCE_DIR}/tests/common)
endif()
