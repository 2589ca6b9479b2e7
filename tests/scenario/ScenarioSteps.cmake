# Steps the scenario runners share (included by the Run*.cmake scripts).

# Fails unless png is a PNG file of size (WxH); report is added to the message.
function(scenario_expect_png png size report)
  if(NOT EXISTS "${png}")
    message(FATAL_ERROR "${png} was not written\n${report}")
  endif()
  file(READ "${png}" signature LIMIT 8 HEX)
  if(NOT signature STREQUAL "89504e470d0a1a0a")
    message(FATAL_ERROR "${png} is not a PNG (starts with ${signature})")
  endif()
  # IHDR: width and height are the big-endian words at offsets 16 and 20.
  file(READ "${png}" w LIMIT 4 OFFSET 16 HEX)
  file(READ "${png}" h LIMIT 4 OFFSET 20 HEX)
  math(EXPR width "0x${w}")
  math(EXPR height "0x${h}")
  if(NOT "${width}x${height}" STREQUAL "${size}")
    message(FATAL_ERROR "${png} is ${width}x${height}, expected ${size}")
  endif()
endfunction()
