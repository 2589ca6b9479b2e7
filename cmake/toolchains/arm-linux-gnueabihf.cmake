# 32-bit ARM (the phone's armeabi-v7a: unsigned char, 32-bit long and pointers) with Debian's
# g++-arm-linux-gnueabihf; tests run under qemu-arm.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(PENTAVO_CROSS_TRIPLET arm-linux-gnueabihf)
set(PENTAVO_CROSS_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/CrossDebian.cmake)
# GCC notes that passing some std:: iterators changed in GCC 7.1; every part of this build uses one compiler.
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi")
