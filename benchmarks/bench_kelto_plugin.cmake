# The product-control plugin: a full row refresh through its row records and
# alarm checks, and a start (manager creation, settings check, pages).
pelvan_add_benchmark(bench_kelto_plugin pelvan_plugins)
