# Cross build for the board: 32-bit ARM, hard-float ABI, with Debian's cross
# compiler (g++-arm-linux-gnueabihf) and the target's C library from
# libc6-armhf-cross under /usr/arm-linux-gnueabihf. Test executables run
# under qemu-arm (package qemu-user) when it is installed, so ctest and test
# discovery work on the build host.
#   cmake -S . -B build/arm -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabihf.cmake -DPELVAN_WITH_QT=OFF
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(PELVAN_ARM_TRIPLE arm-linux-gnueabihf)
set(PELVAN_ARM_SYSROOT /usr/${PELVAN_ARM_TRIPLE})

set(CMAKE_C_COMPILER ${PELVAN_ARM_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${PELVAN_ARM_TRIPLE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${PELVAN_ARM_TRIPLE})
# Debian's defaults for armhf: ARMv7-A, Thumb-2, VFPv3-D16, hard-float ABI.
# -Wno-psabi: the notes that GCC 7.1 changed how some arguments are passed
# concern linking with code built before GCC 7; everything here is built anew.
set(CMAKE_C_FLAGS_INIT "-Wno-psabi")
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi")

# Libraries and packages only from the target's trees: the cross library
# folder and Debian's multi-arch folders (/usr/lib/arm-linux-gnueabihf, where
# armhf packages such as libbenchmark-dev:armhf install). Headers that carry
# no architecture (/usr/include) are shared with the host. Programs (ninja,
# qemu) are the host's.
set(CMAKE_FIND_ROOT_PATH ${PELVAN_ARM_SYSROOT} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The whole program: a folder with Debian's armhf packages of Qt 6 and what
# it needs unpacked in it, C library included (scripts/test-arm --qt) is the
# target's root; Qt's build tools (moc, rcc, uic) are the host's, of the same
# version.
set(PELVAN_ARM_TARGET_ROOT "" CACHE PATH "Unpacked armhf packages to build against (empty: the cross C library only)")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PELVAN_ARM_TARGET_ROOT)
if(PELVAN_ARM_TARGET_ROOT)
  set(PELVAN_ARM_SYSROOT ${PELVAN_ARM_TARGET_ROOT})
  set(CMAKE_SYSROOT ${PELVAN_ARM_TARGET_ROOT})
  set(CMAKE_FIND_ROOT_PATH ${PELVAN_ARM_TARGET_ROOT})
  set(QT_HOST_PATH /usr)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-gnu/cmake)
  set(ENV{PKG_CONFIG_SYSROOT_DIR} ${PELVAN_ARM_TARGET_ROOT})
  set(ENV{PKG_CONFIG_LIBDIR}
      ${PELVAN_ARM_TARGET_ROOT}/usr/lib/${PELVAN_ARM_TRIPLE}/pkgconfig:${PELVAN_ARM_TARGET_ROOT}/usr/share/pkgconfig)
endif()

find_program(PELVAN_QEMU_ARM qemu-arm)
if(PELVAN_QEMU_ARM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PELVAN_QEMU_ARM} -L ${PELVAN_ARM_SYSROOT})
endif()
