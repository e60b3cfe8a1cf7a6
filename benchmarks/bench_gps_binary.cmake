# Binary receivers: packets per second through the KOLP assembler and through
# the DCX framer with GSR parsing.
pelvan_add_benchmark(bench_gps_binary pelvan_receiver)
