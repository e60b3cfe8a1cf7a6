# The System plugin's status-item tick with every item shown and a field open,
# and a press of its logging button to the core UI command on the bus.
pelvan_add_benchmark(bench_system_plugin pelvan_plugins pelvan_map)
