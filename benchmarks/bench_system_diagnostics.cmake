# The system diagnostics form: one refresh with 20 devices on each CAN bus,
# and the label updates that both ports' traffic at 115200 baud cost.
pelvan_add_benchmark(bench_system_diagnostics pelvan_plugins)
