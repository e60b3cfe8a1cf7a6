# popnote from exec to its usage text and to its box mapped under a private
# Xvfb, as a script waits for either. Needs libxcb to watch the mapping.
pkg_check_modules(POPNOTE_XCB QUIET IMPORTED_TARGET xcb)
if(POPNOTE_XCB_FOUND)
  pelvan_add_benchmark(bench_popnote Qt6::Gui PkgConfig::POPNOTE_XCB)
endif()
if(TARGET bench_popnote)
  add_dependencies(bench_popnote popnote popnote_icons)
  target_include_directories(bench_popnote PRIVATE ${CMAKE_SOURCE_DIR}/tests/popnote)
  target_compile_definitions(bench_popnote PRIVATE POPNOTE_PROGRAM="$<TARGET_FILE:popnote>")
endif()
