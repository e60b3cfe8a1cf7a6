# Polygon and line lists from damaged card files, drawn through the map
# transform into the raster canvas.
pelvan_add_fuzzer(fuzz_render fuzz_render.cpp LIBS pelvan_map Qt6::Gui)
