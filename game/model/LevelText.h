#pragma once
// The text rules shared by every level file: lines end at a line feed, one carriage return at the end of a line is
// dropped, fields are split at one separator byte and a separator at the very end gives a final empty field.
// Nothing is trimmed: spaces stay part of a value.

#include <string>
#include <string_view>
#include <vector>

using MapRows = std::vector<std::vector<std::string>>;

namespace LevelText
{
// Splits at every cSeparator; "" gives one empty field, "a;" gives "a" and "".
std::vector<std::string> Split(std::string_view strText, char cSeparator);

// The lines of strText in order, each without its line feed, as the readers walk them: a text ending in a line
// feed ends with one empty line. Carriage returns are kept (callers decide, see DropCarriageReturn).
std::vector<std::string_view> Lines(std::string_view strText);

// Line nLine (1-based): skip nLine - 1 line feeds, read to the next one or to the end. False (and rLine
// untouched) when the text holds fewer lines, so nobody reads past the text.
bool SelectLine(std::string_view strText, int nLine, std::string_view& rLine);

// One trailing carriage return removed.
std::string_view DropCarriageReturn(std::string_view strLine);

// A map line: rows at ",", cell codes at ";". "1;1;-1,0;2;2" gives (1, 1, -1) and (0, 2, 2).
MapRows SplitMapLine(std::string_view strLine);

// The standard decimal conversion: leading white space skipped, an optional sign, digits up to the first
// non-digit; no digits give 0. Values beyond int are clamped instead of overflowing.
int ToCount(std::string_view strField);

// The level catalogue (data/levels_ct.txt): level counts split at ';', read up to the first empty line. Each count
// is digits only, 1 to kMaxLevelsPerPack, and there are at most kMaxPacks. Anything else refuses the whole text:
// the result is empty and strFault says where it went wrong (the bytes shown escaped).
constexpr int kMaxLevelsPerPack = 10000;
constexpr size_t kMaxPacks = 100;
std::vector<int> ParseLevelCounts(std::string_view strText, std::string& strFault);

// Cell codes "-1" and "0" mean "no cell here" in a piece shape and "not playable" on a board.
inline bool IsVoidCode(const std::string& strCode) { return strCode == "-1"; }
inline bool IsFixedCode(const std::string& strCode) { return strCode == "0"; }
inline bool IsShapeCell(const std::string& strCode) { return strCode != "-1" && strCode != "0"; }
} // namespace LevelText
