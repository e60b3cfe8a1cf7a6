# The readers of the binary receiver's reports (DCX frame, report test,
# screen lines, identification, options, corrections, subscriptions, network
# id, RTK link), built from their sources alone (no threads, no bus).
pelvan_add_fuzzer(fuzz_kolp_reports fuzz_kolp_reports.cpp LIBS pelvan_records pelvan_utilities Qt6::Core)
target_sources(fuzz_kolp_reports PRIVATE
  ${CMAKE_SOURCE_DIR}/source/core/Receiver/KOLPReports.cpp)
target_include_directories(fuzz_kolp_reports PRIVATE ${CMAKE_SOURCE_DIR}/source/core/Receiver)
