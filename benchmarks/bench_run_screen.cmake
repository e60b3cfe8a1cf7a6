# The run screen fed navigation records over the bus: both maps, the lightbar and the panels.
pelvan_add_benchmark(bench_run_screen pelvan_map)
