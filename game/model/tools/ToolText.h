#pragma once
// Text rules shared by the level tools: how raw collections split into level lines, how a map line splits into
// rows and cell codes, how level-count files read, and how a level's pieces are counted when packs are built.

#include <string>
#include <string_view>
#include <vector>

// One level map: rows of cell codes, exactly the text between the separators.
using LevelMap = std::vector<std::vector<std::string>>;

namespace ToolText
{
// Lines end at a line feed; one trailing carriage return per line is dropped. The text after the last line feed
// is a line only when it is not empty, so a file ending in a line feed has no extra empty line and an empty text
// has no line at all. At most nMaxLines lines are returned (negative: no limit).
std::vector<std::string_view> SplitLines(std::string_view strText, int nMaxLines = -1);

// Every separator starts a new field; a separator at the end gives a final empty field; "" gives one empty field.
std::vector<std::string_view> SplitFields(std::string_view strText, char cSeparator);

// Rows at ",", cells at ";".
LevelMap ParseMapLine(std::string_view strLine);
// The inverse: cells joined by ";", rows by ",". JoinMapLine(ParseMapLine(s)) == s for every s.
std::string JoinMapLine(const LevelMap& vecMap);

// The standard decimal conversion: leading white space skipped, an optional sign, digits up to the first other
// character; no digits gives 0. Values beyond the int range saturate.
int ToInt(std::string_view strText);

// A level-count text: all integers of all lines separated by ";", reading stops at the first empty line (a line
// holding only a carriage return is not empty and yields one 0).
std::vector<int> ParseLevelCounts(std::string_view strText);

// The number of distinct values greater than 0 among the cell codes read with ToInt: "-1", "0" and text that
// does not start with digits are no pieces, "01" and "1" are the same piece.
int CountPieces(const LevelMap& vecMap);

// Reads a whole file; false when it cannot be opened (strText is then empty).
bool ReadFile(const std::string& strPath, std::string& strText);
} // namespace ToolText
