# A position's road: the time from a GGA's last byte on a pseudo-terminal to
# the guidance thread's navigation record at a bus subscriber, at 10 and
# 20 Hz (PELVAN_BENCH_ROAD_SECONDS, default 600 s each).
pelvan_add_benchmark(bench_position_road pelvan_receiver)
