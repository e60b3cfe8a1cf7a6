# The comms diagnostics form watching a 115200-baud port in hex: the port
# thread's cost a byte and the GUI thread's cost a 100 ms of traffic.
pelvan_add_benchmark(bench_port_monitor pelvan_receiver)
