# NMEA: sentences per second through the cutter and parser, and the time from
# a GGA's last byte on a pseudo-terminal to the fix at a bus subscriber.
pelvan_add_benchmark(bench_nmea pelvan_receiver)
