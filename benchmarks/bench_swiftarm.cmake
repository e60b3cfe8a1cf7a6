# The Swiftarm boom-controller driver against a controller persona on the CAN
# test hub: the per-fix section update against stored coverage of growing
# size, and the controller lock's hold time per 200 ms command cycle.
pelvan_add_benchmark(bench_swiftarm pelvan_ratecontrol pelvan_test_support)
if(TARGET bench_swiftarm)
  target_include_directories(bench_swiftarm PRIVATE ${CMAKE_SOURCE_DIR}/tests/plugins/VRControl ${CMAKE_SOURCE_DIR}/tests/ratecontrol)
endif()
