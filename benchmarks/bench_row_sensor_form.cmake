# The row sensor form on a wide planter: opening it, a tap to the page's
# repaint, and the row string its OK stores.
pelvan_add_benchmark(bench_row_sensor_form pelvan_plugins)
