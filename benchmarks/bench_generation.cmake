# The generation thread's selection, stored-line search and loading.
pelvan_add_benchmark(bench_generation pelvan_guidance)
