# The Swiftarm forms' ticks against the controller persona: each tick's
# time under the controller lock and the controller thread's longest wait
# for that lock.
pelvan_add_benchmark(bench_swiftarm_forms pelvan_ratecontrol pelvan_test_support)
if(TARGET bench_swiftarm_forms)
  target_include_directories(bench_swiftarm_forms PRIVATE ${CMAKE_SOURCE_DIR}/tests/plugins/VRControl ${CMAKE_SOURCE_DIR}/tests/ratecontrol)
endif()
