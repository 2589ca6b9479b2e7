# Redraw on change must not change what a player sees: the same script runs twice, once drawing only changed
# frames (the default) and once drawing every frame (--redraw-always), and every screenshot of the first run must
# be byte-identical to the second's. A screenshot of an unchanged frame is drawn from the last drawn frame, so a
# change that failed to ask for a frame shows up as a different picture. Called by CTest through `cmake -P` with:
#   HOST      the pentavo executable
#   WORK      a scratch directory (emptied first); the runs work in WORK/on and WORK/always
#   PREFILL   a file of "key value" settings written into each run's settings.db first (optional)
#   SCRIPT    the script; ARGS more arguments, separated by '|' (optional)
include(${CMAKE_CURRENT_LIST_DIR}/PrefillSettings.cmake)
file(REMOVE_RECURSE "${WORK}")

foreach(side on always)
  file(MAKE_DIRECTORY "${WORK}/${side}/data")
  prefill_settings("${WORK}/${side}/data/settings.db")
  set(cmd "${HOST}" --headless --data-dir "${WORK}/${side}/data" --script "${SCRIPT}")
  if(ARGS)
    string(REPLACE "|" ";" extra "${ARGS}")
    list(APPEND cmd ${extra})
  endif()
  if(side STREQUAL "always")
    list(APPEND cmd --redraw-always)
  endif()
  execute_process(COMMAND ${cmd} WORKING_DIRECTORY "${WORK}/${side}" RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err TIMEOUT 300)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " shown "${cmd}")
    message(FATAL_ERROR "${side}: exit status ${rc}\ncommand: ${shown}\n--- stdout ---\n${out}\n--- stderr ---\n${err}")
  endif()
endforeach()

file(GLOB_RECURSE shots RELATIVE "${WORK}/always" "${WORK}/always/*.png")
list(LENGTH shots count)
if(count EQUAL 0)
  message(FATAL_ERROR "the script took no screenshot")
endif()
foreach(shot ${shots})
  if(NOT EXISTS "${WORK}/on/${shot}")
    message(FATAL_ERROR "${shot}: taken drawing every frame but not drawing changed frames only")
  endif()
  file(SHA256 "${WORK}/on/${shot}" a)
  file(SHA256 "${WORK}/always/${shot}" b)
  if(NOT a STREQUAL b)
    message(FATAL_ERROR "${shot} differs between drawing changed frames only and drawing every frame")
  endif()
endforeach()
message(STATUS "${count} screenshots identical")
