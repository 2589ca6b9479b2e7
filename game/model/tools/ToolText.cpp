/*
 * Converts level text to maps and numbers and back, with malformed numbers read as far as their
 * digits go instead of raising an error. The two splitters return views into the caller's text, so
 * that text must outlive them; ParseMapLine copies each cell into its own string and its result
 * stands alone. ParseLevelCounts and CountPieces both read numbers through ToInt and so share its
 * saturation and its 0 for text without digits. No function keeps state between calls.
 */
#include "game/model/tools/ToolText.h"

#include <climits>
#include <cstdio>
#include <set>

namespace ToolText
{
std::vector<std::string_view> SplitLines(std::string_view strText, int nMaxLines)
{
    std::vector<std::string_view> vecLines;
    std::size_t nPos = 0;
    // The limit is tested before a line is cut, so a limit of 0 returns nothing. After "a\nb\n"
    // nPos equals the size and the loop ends without an extra line.
    while (nPos < strText.size() && (nMaxLines < 0 || static_cast<int>(vecLines.size()) < nMaxLines))
    {
        std::size_t nEnd = strText.find('\n', nPos);
        const std::size_t nNext = nEnd == std::string_view::npos ? strText.size() : nEnd + 1;
        if (nEnd == std::string_view::npos) nEnd = strText.size();
        std::string_view strLine = strText.substr(nPos, nEnd - nPos);
        if (!strLine.empty() && strLine.back() == '\r') strLine.remove_suffix(1);
        vecLines.push_back(strLine);
        nPos = nNext;
    }
    return vecLines;
}

std::vector<std::string_view> SplitFields(std::string_view strText, char cSeparator)
{
    std::vector<std::string_view> vecFields;
    std::size_t nPos = 0;
    while (true)
    {
        const std::size_t nEnd = strText.find(cSeparator, nPos);
        if (nEnd == std::string_view::npos)
        {
            // After a trailing separator nPos equals the text size; substr accepts that position
            // and yields the final empty field.
            vecFields.push_back(strText.substr(nPos));
            return vecFields;
        }
        vecFields.push_back(strText.substr(nPos, nEnd - nPos));
        nPos = nEnd + 1;
    }
}

LevelMap ParseMapLine(std::string_view strLine)
{
    LevelMap vecMap;
    for (std::string_view strRow : SplitFields(strLine, ','))
    {
        // The reference stays valid because vecMap does not grow until this row is filled.
        // "1;2,,3" gives three rows, the middle one holding a single empty cell.
        std::vector<std::string>& vecRow = vecMap.emplace_back();
        for (std::string_view strCell : SplitFields(strRow, ';'))
            vecRow.emplace_back(strCell);
    }
    return vecMap;
}

std::string JoinMapLine(const LevelMap& vecMap)
{
    std::string strLine;
    for (std::size_t r = 0; r < vecMap.size(); ++r)
    {
        // Writing separators before every item but the first keeps empty cells: a row of "1" and
        // "" becomes "1;".
        if (r > 0) strLine += ',';
        for (std::size_t c = 0; c < vecMap[r].size(); ++c)
        {
            if (c > 0) strLine += ';';
            strLine += vecMap[r][c];
        }
    }
    return strLine;
}

int ToInt(std::string_view strText)
{
    std::size_t i = 0;
    while (i < strText.size() && (strText[i] == ' ' || (strText[i] >= '\t' && strText[i] <= '\r')))
        ++i;
    bool bNegative = false;
    if (i < strText.size() && (strText[i] == '+' || strText[i] == '-'))
    {
        bNegative = strText[i] == '-';
        ++i;
    }
    long long nValue = 0;
    for (; i < strText.size() && strText[i] >= '0' && strText[i] <= '9'; ++i)
    {
        nValue = nValue * 10 + (strText[i] - '0');
        // Clamping after every digit keeps nValue from overflowing on long digit runs. The cap is
        // one above INT_MAX so that INT_MIN still converts exactly.
        if (nValue > static_cast<long long>(INT_MAX) + 1) nValue = static_cast<long long>(INT_MAX) + 1;
    }
    if (bNegative) return static_cast<int>(-nValue < INT_MIN ? INT_MIN : -nValue);
    return static_cast<int>(nValue > INT_MAX ? INT_MAX : nValue);
}

std::vector<int> ParseLevelCounts(std::string_view strText)
{
    std::vector<int> vecCounts;
    std::size_t nPos = 0;
    while (nPos < strText.size())
    {
        std::size_t nEnd = strText.find('\n', nPos);
        const std::size_t nNext = nEnd == std::string_view::npos ? strText.size() : nEnd + 1;
        if (nEnd == std::string_view::npos) nEnd = strText.size();
        std::string_view strLine = strText.substr(nPos, nEnd - nPos);
        // Tested before the carriage return is dropped, so "3;4\n\n5" stops after 3 and 4 while a
        // line of only "\r" goes on.
        if (strLine.empty()) break;
        if (strLine.back() == '\r') strLine.remove_suffix(1);
        for (std::string_view strField : SplitFields(strLine, ';'))
            vecCounts.push_back(ToInt(strField));
        nPos = nNext;
    }
    return vecCounts;
}

int CountPieces(const LevelMap& vecMap)
{
    std::set<int> setPieces;
    for (const auto& vecRow : vecMap)
        for (const std::string& strCell : vecRow)
        {
            const int nValue = ToInt(strCell);
            if (nValue > 0) setPieces.insert(nValue);
        }
    return static_cast<int>(setPieces.size());
}

bool ReadFile(const std::string& strPath, std::string& strText)
{
    strText.clear();
    // Binary mode leaves carriage returns in the text; the line splitting handles them.
    std::FILE* pFile = std::fopen(strPath.c_str(), "rb");
    if (!pFile) return false;
    char aBuffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(aBuffer, 1, sizeof aBuffer, pFile)) > 0)
        strText.append(aBuffer, n);
    std::fclose(pFile);
    return true;
}
} // namespace ToolText
