# cmake -DFNT=FILE.fnt -DFROM=215 -DTO=42 -P MapGlyph.cmake
# Makes the glyph of code point FROM answer for code point TO in a BMFont text file (the daily gift's "*3"
# then reads "×3"). The file is rewritten only when it changes.
file(READ ${FNT} text)
string(REGEX REPLACE "char id=${FROM} " "char id=${TO} " mapped "${text}")
string(REGEX REPLACE "first=${FROM} " "first=${TO} " mapped "${mapped}")
string(REGEX REPLACE "second=${FROM} " "second=${TO} " mapped "${mapped}")
if(NOT mapped STREQUAL text)
  file(WRITE ${FNT} "${mapped}")
endif()
