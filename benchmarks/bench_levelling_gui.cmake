# The levelling plugin's work on the GUI thread per navigation record.
pelvan_add_benchmark(bench_levelling_gui pelvan_plugins)
