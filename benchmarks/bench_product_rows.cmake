# The product-control manager: a burst of row states for every row through
# its model to a receiver and through the run pages to the repainted row
# displays, and its per-fix section update of four channels over stored
# coverage.
pelvan_add_benchmark(bench_product_rows pelvan_plugins)
if(TARGET bench_product_rows)
  target_include_directories(bench_product_rows PRIVATE ${CMAKE_SOURCE_DIR}/tests/plugins/PDControl)
endif()
