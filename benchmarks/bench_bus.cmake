# The message bus: Publish to subscriber-thread handlers.
pelvan_add_benchmark(bench_bus pelvan_bus)
