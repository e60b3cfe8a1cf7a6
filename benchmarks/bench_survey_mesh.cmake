# The survey triangulation, the height lookup and the cut/fill totals.
pelvan_add_benchmark(bench_survey_mesh pelvan_operations)
