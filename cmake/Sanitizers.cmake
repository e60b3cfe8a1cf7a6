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
  message(STATUS "Building with ${_san}")
endif()
