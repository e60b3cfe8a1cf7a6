# A saved product-control configuration from the card: the reader and the
# checks it must pass before anything of it is used.
pelvan_add_fuzzer(fuzz_saved_configuration fuzz_saved_configuration.cpp LIBS pelvan_utilities pelvan_platform Qt6::Core)
target_sources(fuzz_saved_configuration PRIVATE
  ${CMAKE_SOURCE_DIR}/source/plugins/PDControl/KeltoSavedConfiguration.cpp)
