# The levelling receiver's identification text and radio product reply,
# built from their source alone (no threads, no bus).
pelvan_add_fuzzer(fuzz_vorbel_ident fuzz_vorbel_ident.cpp LIBS Qt6::Core)
target_sources(fuzz_vorbel_ident PRIVATE ${CMAKE_SOURCE_DIR}/source/core/Receiver/LevellingIdentification.cpp)
target_include_directories(fuzz_vorbel_ident PRIVATE ${CMAKE_SOURCE_DIR}/source/core/Receiver)
