# The arcade scenarios that need prepared settings or two host runs (RunArcadeScenario.cmake); included from
# CMakeLists.txt, where pentavo_add_scenario and the host target exist.
function(pentavo_add_arcade_scenario name)
  cmake_parse_arguments(ARG "" "PREFILL;SCRIPT;ARGS;KILL_WHEN;SCRIPT2;ARGS2;SAME_GAME" "" ${ARGN})
  set(defs -DHOST=${scenario_host} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/work/${name})
  foreach(key PREFILL SCRIPT SCRIPT2)
    if(ARG_${key})
      list(APPEND defs -D${key}=${CMAKE_CURRENT_SOURCE_DIR}/${ARG_${key}})
    endif()
  endforeach()
  foreach(key ARGS KILL_WHEN ARGS2 SAME_GAME)
    if(ARG_${key})
      list(APPEND defs "-D${key}=${ARG_${key}}")
    endif()
  endforeach()
  add_test(NAME scenario_${name}
           COMMAND ${CMAKE_COMMAND} ${defs} -P ${CMAKE_CURRENT_SOURCE_DIR}/RunArcadeScenario.cmake)
  set_tests_properties(scenario_${name} PROPERTIES LABELS scenario TIMEOUT 300)
endfunction()

pentavo_add_arcade_scenario(arcade_game_over PREFILL arcade_dead_board.settings SCRIPT arcade_game_over.txt)
pentavo_add_arcade_scenario(arcade_relive PREFILL arcade_dead_board.settings SCRIPT arcade_relive.txt
                            ARGS "--relive-offer")
pentavo_add_arcade_scenario(arcade_kill_resume PREFILL arcade_tutorial_done.settings
                            SCRIPT arcade_kill_before.txt ARGS "--seed|41" KILL_WHEN killed_here.json
                            SCRIPT2 arcade_kill_after.txt ARGS2 "--seed|97"
                            SAME_GAME "before_kill.json|after_restart.json")
# The biggest line clearing (all 61 cells at once) under --bench-frames, and the screenshots of a game.
pentavo_add_arcade_scenario(arcade_full_clear_bench PREFILL arcade_full_clear.settings SCRIPT arcade_full_clear.txt
                            ARGS "--bench-frames|45")
pentavo_add_scenario(arcade_screens SCRIPT arcade_screens.txt ARGS "--window|720x1280|--seed|5"
                     PNG arcade_midgame.png PNG_SIZE 720x1280)
