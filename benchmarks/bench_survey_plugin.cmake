# The survey plugin's work on the GUI thread per fix.
pelvan_add_benchmark(bench_survey_plugin pelvan_plugins)
