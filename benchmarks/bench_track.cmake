# Track logging: the per-point cost with its header flushes, the longest
# track-thread step while coverage writes, and the card bytes of an hour.
pelvan_add_benchmark(bench_track pelvan_coverage)
