# The guidance path to the steering controller: from a new swath to the
# engage, and a whole swath section by section.
pelvan_add_benchmark(bench_steering_path pelvan_steering)
if(TARGET bench_steering_path)
  target_include_directories(bench_steering_path PRIVATE ${CMAKE_SOURCE_DIR}/tests/plugins/Steerline ${CMAKE_SOURCE_DIR}/tests/steering)
endif()
