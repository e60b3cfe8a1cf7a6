# The steering link's load with each page of the vehicle diagnostics form
# shown while the controller relays GGA at 5 Hz, and the steering faults
# form's reading of a full fault log.
pelvan_add_benchmark(bench_vehicle_diagnostics pelvan_steering pelvan_receiver pelvan_test_support)
if(TARGET bench_vehicle_diagnostics)
  target_include_directories(bench_vehicle_diagnostics PRIVATE ${CMAKE_SOURCE_DIR}/tests/plugins/Steerline ${CMAKE_SOURCE_DIR}/tests/steering
    ${CMAKE_SOURCE_DIR}/tests/common)
endif()
