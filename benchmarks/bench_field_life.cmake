# The driver's road through a field: Run to the run screen for a field with
# 1000 stored lines, and the longest block of the GUI thread while the card
# is taken out and while a screenshot is saved.
pelvan_add_benchmark(bench_field_life pelvan_gui pelvan_field)
