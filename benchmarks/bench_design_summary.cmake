# The event summary half draws with the map library, which brings the
# field files of the design half with it.
pelvan_add_benchmark(bench_design_summary pelvan_map)
