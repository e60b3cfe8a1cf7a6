# Coverage recording: the per-fix cost against the stored coverage, a store
# query over a wide view, and the card bytes of an hour's recording.
pelvan_add_benchmark(bench_coverage pelvan_coverage)
