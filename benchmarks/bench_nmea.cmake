# NMEA: sentences per second through the cutter and parser, and the time from
# a GGA's last byte on a pseudo-terminal to the fix at a bus subscriber.
pelvan_add_benchmark(bench_nmea pelvan_receiver)
if(TARGET bench_nmea)
  # The recorded receiver logs of the shared samples (skipped when absent).
  target_compile_definitions(bench_nmea PRIVATE PELVAN_SHARED_DATA_DIR="${CMAKE_SOURCE_DIR}/../shared/data")
endif()
