# The levelling controller against a valve persona on the CAN test hub:
# an RTK sample's way to its valve frame, and a cycle without a sample.
pelvan_add_benchmark(bench_levelling pelvan_plugins pelvan_can pelvan_test_support)
if(TARGET bench_levelling)
  target_include_directories(bench_levelling PRIVATE ${CMAKE_SOURCE_DIR}/tests/plugins/GDControl
    ${CMAKE_SOURCE_DIR}/tests/common)
endif()
