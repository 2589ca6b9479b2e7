# Debian's clang with LLVM's libc++ (the phone toolchain's compiler and standard library). The C++ libraries the
# build links (GoogleTest, Google Benchmark, pugixml) must be built against libc++ too: cmake/build-libcxx-deps.sh
# puts them into build-libcxx-deps/prefix, which is searched first.
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_FLAGS_INIT "-stdlib=libc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-stdlib=libc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-stdlib=libc++")
get_filename_component(pentavo_libcxx_prefix ${CMAKE_CURRENT_LIST_DIR}/../../build-libcxx-deps/prefix ABSOLUTE)
list(PREPEND CMAKE_PREFIX_PATH ${pentavo_libcxx_prefix})
