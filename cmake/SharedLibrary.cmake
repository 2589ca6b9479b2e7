# libpentavo.so: the game library and the engine as one shared library, for a Java host (Android, or a desktop
# JVM in tests) that loads it with System.load / System.loadLibrary.
#
# pentavo_add_shared_library() defines the target pentavo_shared (OUTPUT_NAME pentavo, in <build>/lib) once
# pentavo_game and pentavo_engine exist. Both archives go in whole: nothing inside the library refers to
# JNI_OnLoad or to the exported entry points, the JVM looks them up by name, so a plain link would drop them.
# Symbols keep the default visibility: a native test harness links against the library and shares its
# singletons (director, settings store, Java bridge, data model) instead of carrying copies of its own.
function(pentavo_add_shared_library)
  if(TARGET pentavo_shared)
    return()
  endif()
  if(NOT TARGET pentavo_game OR NOT TARGET pentavo_engine)
    message(FATAL_ERROR "pentavo_add_shared_library() needs the targets pentavo_game and pentavo_engine first")
  endif()
  # A shared library needs one source of its own; everything real comes from the archives.
  set(stub ${PROJECT_BINARY_DIR}/generated/pentavo_shared.cpp)
  file(CONFIGURE OUTPUT ${stub} CONTENT "// libpentavo.so: the game and engine archives, linked whole.\n")
  add_library(pentavo_shared SHARED ${stub})
  set_target_properties(pentavo_shared PROPERTIES
    OUTPUT_NAME pentavo
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib
    CXX_VISIBILITY_PRESET default
    VISIBILITY_INLINES_HIDDEN OFF)
  # The archives whole, then again as ordinary dependencies for their system libraries. Private: whoever links
  # the shared library must take every game and engine symbol from it, never from a second copy of an archive.
  target_link_libraries(pentavo_shared PRIVATE
    -Wl,--whole-archive $<TARGET_FILE:pentavo_game> $<TARGET_FILE:pentavo_engine> -Wl,--no-whole-archive
    pentavo_game)
  # The headers of both, for code linked against the library.
  target_include_directories(pentavo_shared INTERFACE
    $<TARGET_PROPERTY:pentavo_game,INTERFACE_INCLUDE_DIRECTORIES>
    $<TARGET_PROPERTY:pentavo_engine,INTERFACE_INCLUDE_DIRECTORIES>)
  # Every symbol resolved at link time: a JVM reports a missing one only when it loads the library.
  target_link_options(pentavo_shared PRIVATE -Wl,--no-undefined)
endfunction()
