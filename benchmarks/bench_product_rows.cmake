# A burst of row reports of the product-control master through the run
# pages to the repainted row displays.
pelvan_add_benchmark(bench_product_rows pelvan_plugins)
if(TARGET bench_product_rows)
  target_include_directories(bench_product_rows PRIVATE ${CMAKE_SOURCE_DIR}/tests/plugins/PDControl)
endif()
