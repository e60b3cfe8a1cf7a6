# The legacy implements file and the implements import, built from their
# parser alone (no application object).
pelvan_add_fuzzer(fuzz_implements fuzz_implements.cpp LIBS pelvan_preferences pelvan_utilities Qt6::Core)
target_sources(fuzz_implements PRIVATE
  ${CMAKE_SOURCE_DIR}/source/core/ImplementFiles.cpp
  ${CMAKE_SOURCE_DIR}/source/core/Operations/Implement.cpp)
target_include_directories(fuzz_implements PRIVATE ${CMAKE_SOURCE_DIR}/source/core ${CMAKE_SOURCE_DIR}/source/core/Operations)
