# The levelling design surfaces (the levelling plugin's library), the
# cut/fill theme over them and the levelling site's file.
pelvan_add_benchmark(bench_design_surface pelvan_plugins)
