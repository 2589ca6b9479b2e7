# The phone's library played from a JVM like an app, in three launches of the JVM, and its pictures against the
# desktop host's. Called by CTest through `cmake -P` with:
#   JAVA CLASSES LIBDIR HARNESS  the JVM, the test's classes, the folder of libpentavo.so, the harness library
#   RES      the built asset tree (packed into a zip here, as an app packages its assets)
#   HOST     the desktop host, for the pictures to compare with
#   COMPARE  the mean per-channel error tool (python3 script); LIMIT its largest accepted value
#   WORK     a scratch directory (emptied first)
#   ENV      extra environment for the JVM, '|'-separated (optional)
set(seed 7)
set(day1 2026-03-02)
set(day2 2026-03-03)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/out")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf "${WORK}/assets.zip" --format=zip -- res
                WORKING_DIRECTORY "${RES}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot pack ${RES} into a zip")
endif()
set(env)
if(ENV)
  string(REPLACE "|" ";" env "${ENV}")
endif()

# run_app(PHASE W H DATA)
function(run_app phase w h data)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ${env}
            ${JAVA} -Xshare:auto -XX:TieredStopAtLevel=1 -Djava.library.path=${LIBDIR} -cp ${CLASSES}
            com.quillo.pentavo.jnitest.AppTest ${phase} ${w} ${h} ${HARNESS} ${WORK}/assets.zip ${data}
            ${WORK}/out ${seed} ${ARGN}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 240)
  message(STATUS "${phase} ${w}x${h}: ${out}")
  # The first launch ends by killing itself once its checks held.
  if(phase STREQUAL "first" AND NOT rc EQUAL 0 AND out MATCHES "checks, 0 failed")
    return()
  endif()
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "AppTest ${phase} ${w}x${h} exited with ${rc}\n--- stdout ---\n${out}\n--- stderr ---\n${err}")
  endif()
endfunction()

# A fresh install, ended like a killed app.
run_app(first 720 1280 "${WORK}/data" ${day1})
file(COPY "${WORK}/data/" DESTINATION "${WORK}/data_menu")
# The next day on what the killed game left.
run_app(second 720 1280 "${WORK}/data" ${day2})

# The settled menu of the second launch, on the library in a JVM and on the desktop host, at two sizes.
file(WRITE "${WORK}/menu.txt" "wait 5\nscreenshot menu.png\n")
foreach(size 720x1280 1080x2340)
  string(REPLACE "x" ";" wh ${size})
  list(GET wh 0 w)
  list(GET wh 1 h)
  file(REMOVE_RECURSE "${WORK}/jvm_${size}" "${WORK}/desktop_${size}")
  file(COPY "${WORK}/data_menu/" DESTINATION "${WORK}/jvm_${size}")
  file(COPY "${WORK}/data_menu/" DESTINATION "${WORK}/desktop_${size}")
  run_app(menu ${w} ${h} "${WORK}/jvm_${size}" ${day1})
  file(RENAME "${WORK}/out/menu.png" "${WORK}/jvm_menu_${size}.png")
  execute_process(COMMAND ${HOST} --headless --data-dir "${WORK}/desktop_${size}" --seed ${seed} --today ${day1}
                          --window ${size} --script "${WORK}/menu.txt"
                  WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "desktop host at ${size}: exit ${rc}\n${err}")
  endif()
  file(RENAME "${WORK}/menu.png" "${WORK}/desktop_menu_${size}.png")
  execute_process(COMMAND ${COMPARE} "${WORK}/desktop_menu_${size}.png" "${WORK}/jvm_menu_${size}.png"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE error ERROR_VARIABLE err OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot compare the menus at ${size}: ${err}")
  endif()
  message(STATUS "menu at ${size}: mean per-channel error ${error} (at most ${LIMIT})")
  if(error GREATER LIMIT)
    message(FATAL_ERROR "the menus at ${size} differ: mean per-channel error ${error} > ${LIMIT} "
                        "(${WORK}/desktop_menu_${size}.png, ${WORK}/jvm_menu_${size}.png)")
  endif()
endforeach()
