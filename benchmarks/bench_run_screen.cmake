# The run screen fed navigation records over the bus: both maps, the lightbar and the panels,
# alone and with the System, Mapping and Manual Guidance plugins on it.
pelvan_add_benchmark(bench_run_screen pelvan_map pelvan_plugins)
