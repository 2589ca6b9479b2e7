# Layout files: JSON sources written against engine/ui/layout.fbs, compiled by flatc into binary .csb files.
#
# pentavo_compile_layouts(TARGET OUTDIR SOURCES...)
#   One OUTDIR/NAME.csb per source NAME.json, rebuilt when the source or the schema changes. TARGET is created as
#   a custom target built by default; if it already exists, the layouts hang off it through a helper target, so the
#   function may be called several times with the same TARGET. flatc rejects unknown fields and wrong types, so a
#   typo in a source fails the build with the file and line.
#
# pentavo_add_layout_schema(TARGET)
#   Generates the C++ reader of the schema (layout_generated.h, under <build>/generated/engine/ui/) and makes it
#   available to TARGET's sources as "engine/ui/layout_generated.h". The engine library calls it; nothing
#   generated is ever written into the source tree.

include_guard(GLOBAL)

find_program(PENTAVO_FLATC flatc REQUIRED)
# A cache entry, so every directory sees it, whichever included this file first.
set(PENTAVO_LAYOUT_SCHEMA ${PROJECT_SOURCE_DIR}/engine/ui/layout.fbs CACHE INTERNAL "The layout schema")

function(pentavo_compile_layouts target outdir)
  set(outputs "")
  foreach(src IN LISTS ARGN)
    cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE OUTPUT_VARIABLE src_abs)
    cmake_path(GET src_abs STEM LAST_ONLY name)
    set(out ${outdir}/${name}.csb)
    add_custom_command(
      OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir}
      COMMAND ${PENTAVO_FLATC} -b -o ${outdir} ${PENTAVO_LAYOUT_SCHEMA} ${src_abs}
      DEPENDS ${src_abs} ${PENTAVO_LAYOUT_SCHEMA}
      COMMENT "Layout ${name}.csb"
      VERBATIM)
    list(APPEND outputs ${out})
  endforeach()
  if(TARGET ${target})
    set(n 0)
    while(TARGET ${target}_csb${n})
      math(EXPR n "${n} + 1")
    endwhile()
    add_custom_target(${target}_csb${n} DEPENDS ${outputs})
    add_dependencies(${target} ${target}_csb${n})
  else()
    add_custom_target(${target} ALL DEPENDS ${outputs})
  endif()
endfunction()

function(pentavo_add_layout_schema target)
  set(gen_root ${PROJECT_BINARY_DIR}/generated)
  set(header ${gen_root}/engine/ui/layout_generated.h)
  add_custom_command(
    OUTPUT ${header}
    COMMAND ${PENTAVO_FLATC} --cpp --scoped-enums -o ${gen_root}/engine/ui ${PENTAVO_LAYOUT_SCHEMA}
    DEPENDS ${PENTAVO_LAYOUT_SCHEMA}
    COMMENT "Layout schema reader layout_generated.h"
    VERBATIM)
  target_sources(${target} PRIVATE ${header})
  target_include_directories(${target} PRIVATE ${gen_root})
endfunction()
