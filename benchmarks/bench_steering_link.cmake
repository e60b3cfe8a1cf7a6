# The steering controller's link: packets a second through the assembler
# and sorter, and the serial line's load with a scripted controller.
pelvan_add_benchmark(bench_steering_link pelvan_steering)
if(TARGET bench_steering_link)
  target_include_directories(bench_steering_link PRIVATE ${CMAKE_SOURCE_DIR}/tests/plugins/Steerline ${CMAKE_SOURCE_DIR}/tests/steering)
endif()
