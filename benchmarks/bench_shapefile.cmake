pelvan_add_benchmark(bench_shapefile pelvan_fieldfiles)
# shapelib (libshp-dev) for the side-by-side figures; the benchmark builds
# without it.
find_path(PELVAN_SHAPELIB_INCLUDE shapefil.h)
find_library(PELVAN_SHAPELIB_LIBRARY shp)
if(TARGET bench_shapefile AND PELVAN_SHAPELIB_INCLUDE AND PELVAN_SHAPELIB_LIBRARY)
  target_include_directories(bench_shapefile PRIVATE ${PELVAN_SHAPELIB_INCLUDE})
  target_link_libraries(bench_shapefile PRIVATE ${PELVAN_SHAPELIB_LIBRARY})
  target_compile_definitions(bench_shapefile PRIVATE PELVAN_HAVE_SHAPELIB=1)
endif()
