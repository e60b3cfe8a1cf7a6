pelvan_add_benchmark(bench_local_plane pelvan_fpl)
# GeographicLib (libgeographiclib-dev) for the side-by-side figures; the
# benchmark builds without it.
find_path(PELVAN_GEOGRAPHICLIB_INCLUDE GeographicLib/LocalCartesian.hpp)
find_library(PELVAN_GEOGRAPHICLIB_LIBRARY NAMES GeographicLib Geographic)
if(TARGET bench_local_plane AND NOT CMAKE_CROSSCOMPILING AND PELVAN_GEOGRAPHICLIB_INCLUDE AND PELVAN_GEOGRAPHICLIB_LIBRARY)
  target_include_directories(bench_local_plane SYSTEM PRIVATE ${PELVAN_GEOGRAPHICLIB_INCLUDE})
  target_link_libraries(bench_local_plane PRIVATE ${PELVAN_GEOGRAPHICLIB_LIBRARY})
  target_compile_definitions(bench_local_plane PRIVATE PELVAN_HAVE_GEOGRAPHICLIB=1)
endif()
