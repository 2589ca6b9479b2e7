# 64-bit ARM (the phone's arm64-v8a) with Debian's g++-aarch64-linux-gnu; tests run under qemu-aarch64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(PENTAVO_CROSS_TRIPLET aarch64-linux-gnu)
set(PENTAVO_CROSS_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/CrossDebian.cmake)
