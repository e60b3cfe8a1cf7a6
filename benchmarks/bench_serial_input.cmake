# Serial data input: bytes a second through the record cutter with 256-byte
# delimiters, and the remote output's pulse edges against the 10 ms task.
pelvan_add_benchmark(bench_serial_input pelvan_receiver)
