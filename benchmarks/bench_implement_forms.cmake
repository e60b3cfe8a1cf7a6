# The implement boom form's rebuild on an edit of a 32-section implement, and
# a variety assignment over the most rows with its summary.
pelvan_add_benchmark(bench_implement_forms pelvan_plugins)
