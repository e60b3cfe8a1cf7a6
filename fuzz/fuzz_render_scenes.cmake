# Fuzzed poses and scenes drawn by both map views into the raster canvas.
pelvan_add_fuzzer(fuzz_render_scenes fuzz_render_scenes.cpp LIBS pelvan_map Qt6::Gui)
