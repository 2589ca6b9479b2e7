# prefill_settings(DB): writes the "key value" settings of the file PREFILL (when set) into the settings database
# DB before a host run. Included by the scenario runners that prepare settings.
set(prefill_python /usr/bin/python3)
if(NOT EXISTS ${prefill_python})
  set(prefill_python python3)
endif()
set(prefill_script "${CMAKE_CURRENT_LIST_DIR}/prefill_settings.py")

function(prefill_settings db)
  if(NOT PREFILL)
    return()
  endif()
  execute_process(COMMAND ${prefill_python} "${prefill_script}" "${db}" "${PREFILL}"
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "could not prefill the settings from ${PREFILL}: ${err}")
  endif()
endfunction()
