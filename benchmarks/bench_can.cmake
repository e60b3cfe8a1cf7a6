# The CAN stack from the device socket into the nodes' queues, transfers in
# poll steps, the longest wait on the stack lock, and a dead peer's cost.
pelvan_add_benchmark(bench_can pelvan_can)
