# The GUI subscriber: bus messages from worker threads to listeners on the GUI thread.
pelvan_add_benchmark(bench_gui_bus pelvan_gui)
