# The serial data input's record cutter and delimiter decoding, from their
# source alone.
pelvan_add_fuzzer(fuzz_record_cutter fuzz_record_cutter.cpp)
target_sources(fuzz_record_cutter PRIVATE ${CMAKE_SOURCE_DIR}/source/utilities/RecordCutter.cpp)
