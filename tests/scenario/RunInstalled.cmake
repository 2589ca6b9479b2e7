# Installs the build to a scratch prefix and plays from there, then breaks the installed asset root. Called by
# CTest through `cmake -P` with:
#   BUILD     the build tree to install
#   WORK      a scratch directory (emptied first; the prefix is WORK/prefix, the data dir WORK/data)
#   PREFILL   settings for the first run (see prefill_settings.py)
#   SCRIPT    the script the installed binary plays; it must write WORK/arcade_result.png (720x1280)
#   EMULATOR  what runs the installed binary in a cross build (empty otherwise)
include(${CMAKE_CURRENT_LIST_DIR}/ScenarioSteps.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/PrefillSettings.cmake)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/data")
set(prefix "${WORK}/prefix")

execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${prefix}"
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}): ${err}")
endif()
set(id com.quillo.pentavo)
set(expected bin/pentavo share/pentavo/res/res/csb/start.csb share/pentavo/res/res/data/levels_ct.txt
             share/applications/${id}.desktop share/metainfo/${id}.metainfo.xml
             share/icons/hicolor/scalable/apps/${id}.svg)
foreach(px 16 22 24 32 48 64 128 256 512)
  list(APPEND expected share/icons/hicolor/${px}x${px}/apps/${id}.png)
endforeach()
foreach(f ${expected})
  if(NOT EXISTS "${prefix}/${f}")
    message(FATAL_ERROR "the install lacks ${f}")
  endif()
endforeach()

prefill_settings("${WORK}/data/settings.db")

# run(<expected status> <stderr regex> args...): the installed binary, headless, from WORK.
function(run status pattern)
  execute_process(COMMAND ${EMULATOR} "${prefix}/bin/pentavo" --headless --window 720x1280 --data-dir "${WORK}/data" ${ARGN}
                  WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 300)
  if(NOT "${rc}" STREQUAL "${status}" OR NOT err MATCHES "${pattern}")
    message(FATAL_ERROR "pentavo ${ARGN}: expected status ${status} and stderr matching '${pattern}'\n"
                        "exit status: ${rc}\n--- stdout ---\n${out}\n--- stderr ---\n${err}")
  endif()
  set(run_stderr "${err}" PARENT_SCOPE)
endfunction()

run(0 "" --script "${SCRIPT}")
if(run_stderr MATCHES "not found|missing|could not")
  message(FATAL_ERROR "the installed game reported missing files:\n${run_stderr}")
endif()
scenario_expect_png("${WORK}/arcade_result.png" 720x1280 "${run_stderr}")

# The installed asset root without the menu's layout, then without the root itself: one line, status 1. (The
# last run names the root: without it the binary would go on to the configured prefix's.)
set(root "${prefix}/share/pentavo/res/")
file(REMOVE "${root}res/csb/start.csb")
run(1 "pentavo: the asset folder ${root} lacks res/csb/start.csb" --script "${SCRIPT}")
file(REMOVE_RECURSE "${root}")
run(1 "pentavo: the asset folder ${root} does not exist" --assets "${root}" --script "${SCRIPT}")
