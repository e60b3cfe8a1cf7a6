# Sanitizer builds: PELVAN_SANITIZE holds a comma-separated list as -fsanitize takes it.
if(PELVAN_SANITIZE)
  set(_san "-fsanitize=${PELVAN_SANITIZE}")
  add_compile_options(${_san} -fno-omit-frame-pointer)
  if(PELVAN_SANITIZE MATCHES "undefined")
    add_compile_options(-fno-sanitize-recover=undefined)
  endif()
  # Line tables are all a sanitizer report needs; full debug information
  # made every test executable some 200 MB, and the build no longer fitted
  # on a small CI disk.
  add_compile_options(-g1)
  add_link_options(${_san})
  # Every test executable links the instrumented libraries whole, some five
  # hundred of them: the line tables go in compressed (the sanitizers'
  # symbolizer reads them so), and the executables are linked at a fixed
  # address, which drops the millions of load-time relocations the
  # sanitizers' per-check data would need in a position-independent one.
  # Together a third of the tree.
  add_link_options(-Wl,--compress-debug-sections=zlib)
  string(APPEND CMAKE_EXE_LINKER_FLAGS " -no-pie")
  message(STATUS "Building with ${_san}")
endif()
