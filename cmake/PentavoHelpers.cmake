# pentavo_add_test(NAME SOURCES... [LIBS ...]): one GoogleTest executable, its cases registered with CTest.
include(GoogleTest)
# The emulator as one program path (cross builds; CMAKE_CROSSCOMPILING_EMULATOR's first word), or empty.
set(PENTAVO_TEST_EMULATOR "")
if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
  list(GET CMAKE_CROSSCOMPILING_EMULATOR 0 PENTAVO_TEST_EMULATOR)
endif()
function(pentavo_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  # A test that starts another program of the build starts it through the emulator of a cross build (empty
  # otherwise): no binfmt is assumed.
  target_compile_definitions(${name} PRIVATE PENTAVO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             PENTAVO_BINARY_DIR="${PROJECT_BINARY_DIR}"
                                             PENTAVO_TEST_EMULATOR="${PENTAVO_TEST_EMULATOR}")
  # Each case carries its executable's name as a label, so `ctest -L test_game_model` picks one area.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${name} ENVIRONMENT
                       "SDL_VIDEODRIVER=offscreen;ALSOFT_DRIVERS=null")
endfunction()

# Subfolders of DIR that have a CMakeLists.txt, for trees whose parts arrive one at a time.
function(pentavo_add_subdirs)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
