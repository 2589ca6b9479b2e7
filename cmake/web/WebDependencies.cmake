# The web build's libraries, under the names the native build gets from pkg-config, so the engine's and the game's
# CMake files link the same target names on both. They come from cmake/web/build-deps.sh, which builds them from
# Debian's sources into PENTAVO_WEB_DEPS (default <build>/deps/prefix).
include_guard(GLOBAL)

set(PENTAVO_WEB_DEPS ${PROJECT_BINARY_DIR}/deps/prefix CACHE PATH "Prefix of the web build's libraries")
if(NOT EXISTS ${PENTAVO_WEB_DEPS}/lib/libSDL2.a)
  message(FATAL_ERROR "No web libraries in ${PENTAVO_WEB_DEPS}: run cmake/web/build-deps.sh ${PROJECT_BINARY_DIR}")
endif()

# pentavo_web_library(NAME ARCHIVES... [OPTIONS link options...])
function(pentavo_web_library name)
  cmake_parse_arguments(ARG "" "" "OPTIONS" ${ARGN})
  add_library(PkgConfig::${name} INTERFACE IMPORTED GLOBAL)
  set(libs "")
  foreach(archive IN LISTS ARG_UNPARSED_ARGUMENTS)
    list(APPEND libs ${PENTAVO_WEB_DEPS}/lib/${archive})
  endforeach()
  # Plain -I, as pkg-config gives natively: Emscripten's own (SDL 1) headers sit on its system path, and
  # <SDL.h> must find SDL2's first.
  set_target_properties(PkgConfig::${name} PROPERTIES IMPORTED_NO_SYSTEM TRUE
    INTERFACE_INCLUDE_DIRECTORIES "${PENTAVO_WEB_DEPS}/include/SDL2;${PENTAVO_WEB_DEPS}/include"
    INTERFACE_LINK_LIBRARIES "${libs};${ARG_OPTIONS}")
endfunction()

# Link order matters for static archives: users before what they use.
pentavo_web_library(SDL2 libSDL2.a)
pentavo_web_library(PNG libpng16.a libz.a)
pentavo_web_library(JPEG libjpeg.a)
pentavo_web_library(WEBP libwebp.a)
pentavo_web_library(VORBISFILE libvorbisfile.a libvorbis.a libogg.a)
# Emscripten's own OpenAL, on Web Audio: nothing to build, only its JavaScript to link.
pentavo_web_library(OPENAL OPTIONS -lopenal)
pentavo_web_library(SQLITE3 libsqlite3.a)
pentavo_web_library(PUGIXML libpugixml.a)
# WebGL 1 is the GLES2 the engine draws with; Emscripten provides the headers and the bindings.
pentavo_web_library(GLESV2)
set(RAPIDJSON_INCLUDE_DIR ${PENTAVO_WEB_DEPS}/include CACHE PATH "" FORCE)
# The JNI backend of the Java bridge is compiled everywhere; a browser has no JVM, so only jni.h is needed.
set(JNI_INCLUDE_DIRS ${PENTAVO_WEB_DEPS}/include/jni)
file(MAKE_DIRECTORY ${JNI_INCLUDE_DIRS})
foreach(h jni.h linux/jni_md.h)
  if(EXISTS /usr/lib/jvm/java-17-openjdk-amd64/include/${h})
    file(COPY /usr/lib/jvm/java-17-openjdk-amd64/include/${h} DESTINATION ${JNI_INCLUDE_DIRS})
  endif()
endforeach()

# Everything is compiled for shared memory: the texture loader and the sound decoder are worker threads.
add_compile_options(-pthread)
add_link_options(-pthread)
