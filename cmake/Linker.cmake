# LLVM's linker, where the compiler can use it: the test executables link
# several large static libraries each, and GNU ld spends most of a rebuild
# on them. The cross build keeps its toolchain's linker.
option(PELVAN_USE_LLD "Link with ld.lld when it is available" ON)
if(PELVAN_USE_LLD AND NOT CMAKE_CROSSCOMPILING)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=lld" PELVAN_HAVE_LLD)
  if(PELVAN_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()
