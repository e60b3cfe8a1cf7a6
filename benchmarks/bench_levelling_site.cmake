# The levelling site: saving and reading a large survey, and the frame
# conversion every levelling fix goes through.
pelvan_add_benchmark(bench_levelling_site pelvan_operations)
