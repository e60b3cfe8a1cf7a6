# The profile choice over a card folder of 1000 profiles, and the edit
# vehicle form's opening to its model table against a real manager and the
# scripted controller.
pelvan_add_benchmark(bench_vehicle_profiles pelvan_steering pelvan_receiver pelvan_test_support)
if(TARGET bench_vehicle_profiles)
  target_include_directories(bench_vehicle_profiles PRIVATE ${CMAKE_SOURCE_DIR}/tests/plugins/Steerline ${CMAKE_SOURCE_DIR}/tests/steering
    ${CMAKE_SOURCE_DIR}/tests/common)
endif()
