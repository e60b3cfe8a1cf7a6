# The product-control manager against the working-set master persona on the
# CAN test hub (built with the tests): connection to the first rate, the cost
# of one set against the number of sets awaiting their echo, and one update.
pelvan_add_benchmark(bench_product_control pelvan_plugins pelvan_test_support)
