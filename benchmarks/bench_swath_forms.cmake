# The swath management form opening over 1000 stored swaths and 1000 line
# features, and the sideways shift of a 2600-point curve under the guidance
# path library's lock.
pelvan_add_benchmark(bench_swath_forms pelvan_plugins)
