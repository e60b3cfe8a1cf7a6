# The product-control manager: a burst of row states for every row through
# its model to a receiver, and its per-fix section update of four channels
# over stored coverage.
pelvan_add_benchmark(bench_product_rows pelvan_plugins)
