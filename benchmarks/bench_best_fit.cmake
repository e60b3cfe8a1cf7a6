# The AutoFit best fit over 20,000 triangles, one slope entry and both maps.
pelvan_add_benchmark(bench_best_fit pelvan_plugins)
