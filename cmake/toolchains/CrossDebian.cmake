# Shared part of the Debian cross toolchains (aarch64-linux-gnu.cmake, arm-linux-gnueabihf.cmake): Debian's cross
# compiler for PENTAVO_CROSS_TRIPLET, the target's multiarch libraries (dpkg --add-architecture; the NAME:ARCH
# -dev packages of cmake/cross-packages.txt) and qemu-user to run what was built (binfmt is not assumed, so CTest
# and every test that starts a program of the build go through CMAKE_CROSSCOMPILING_EMULATOR).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${PENTAVO_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${PENTAVO_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${PENTAVO_CROSS_TRIPLET})
find_program(PENTAVO_QEMU ${PENTAVO_CROSS_QEMU} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PENTAVO_QEMU})

# Headers and libraries of the target only; programs (flatc, sox, rsvg-convert, python3) are the build machine's.
set(CMAKE_FIND_ROOT_PATH /usr/${PENTAVO_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
# pkg-config sees the target's .pc files, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${PENTAVO_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
