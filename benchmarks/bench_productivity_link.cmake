# Productivity link: the GUI thread's time per GPS message at 10 Hz while the
# card takes 50 ms a write.
pelvan_add_benchmark(bench_productivity_link pelvan_plugins)
