# The product-control diagnostics form: one refresh of both of its lists, and
# the CAN load its reporting asks of the working-set master (persona on the
# CAN test hub, built with the tests).
pelvan_add_benchmark(bench_kelto_diagnostics pelvan_plugins pelvan_test_support)
