# The productivity link's receive side: the ring, the sentence framing and
# the download pages written into the log file (no port, a fuzzed clock).
pelvan_add_fuzzer(fuzz_productivity_link fuzz_productivity_link.cpp LIBS pelvan_plugins)
