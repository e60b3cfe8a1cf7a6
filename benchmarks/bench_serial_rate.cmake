# The serial rate controller with the DICKEY-john driver against its
# simulated controller on a pseudo-terminal: the processor's step, the time
# from a new target to its bytes on the line, and the longest step.
pelvan_add_benchmark(bench_serial_rate pelvan_ratecontrol)
if(TARGET bench_serial_rate)
  target_include_directories(bench_serial_rate PRIVATE ${CMAKE_SOURCE_DIR}/tests/common
    ${CMAKE_SOURCE_DIR}/tests/plugins/VRControl ${CMAKE_SOURCE_DIR}/tests/ratecontrol)
endif()
# The Flex-Air and MID-TECH drivers' figures, in the same program.
if(TARGET bench_serial_rate)
  target_sources(bench_serial_rate PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/bench_serial_rate_flexair_midtech.cpp)
endif()
