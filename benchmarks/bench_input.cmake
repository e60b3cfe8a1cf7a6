# The input path: a touch packet written to the device to the posted mouse
# event, and the value texts of the forms.
pelvan_add_benchmark(bench_input pelvan_gui)
