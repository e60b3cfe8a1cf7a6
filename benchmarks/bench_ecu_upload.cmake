# A whole ECU upload of 2048 blocks through the test hub to the working-set
# master persona (built with the tests).
pelvan_add_benchmark(bench_ecu_upload pelvan_fwupload pelvan_fwupload_test_support)
