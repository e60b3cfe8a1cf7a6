# Section switching: the per-fix decision of four products over stored
# coverage, and the longest hold of a store's lock while a line is marked.
pelvan_add_benchmark(bench_section_control pelvan_coverage)
