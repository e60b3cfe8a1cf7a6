# Firmware files: S-record image loads, ".fw2" blocks, and a boom-controller
# upload through the CAN stack to the test persona (built with the tests).
pelvan_add_benchmark(bench_firmware pelvan_fwupload pelvan_fwupload_test_support)
