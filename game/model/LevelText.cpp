/*
 * Turns raw level text into lines, fields and numbers. For a map, the caller selects one line,
 * drops its carriage return and splits it into rows of cell codes. For the catalogue,
 * ParseLevelCounts walks the lines, splits them, checks each field strictly and only then converts
 * it. No state is kept between calls. Lines, SelectLine and DropCarriageReturn return views into
 * the caller's text, which must outlive them, while Split copies its fields.
 */
#include "game/model/LevelText.h"

#include <cctype>
#include <climits>

namespace LevelText
{
std::vector<std::string> Split(std::string_view strText, char cSeparator)
{
    std::vector<std::string> vecFields;
    size_t nStart = 0;
    for (;;)
    {
        const size_t nEnd = strText.find(cSeparator, nStart);
        if (nEnd == std::string_view::npos)
        {
            vecFields.emplace_back(strText.substr(nStart));
            return vecFields;
        }
        vecFields.emplace_back(strText.substr(nStart, nEnd - nStart));
        // After a separator at the very end this equals the text's size, which substr accepts; the
        // next round then adds the final empty field.
        nStart = nEnd + 1;
    }
}

std::vector<std::string_view> Lines(std::string_view strText)
{
    std::vector<std::string_view> vecLines;
    // An empty text has no lines at all, whereas Split gives one empty field for it.
    if (strText.empty())
        return vecLines;
    size_t nStart = 0;
    for (;;)
    {
        const size_t nEnd = strText.find('\n', nStart);
        if (nEnd == std::string_view::npos)
        {
            vecLines.push_back(strText.substr(nStart));
            return vecLines;
        }
        vecLines.push_back(strText.substr(nStart, nEnd - nStart));
        nStart = nEnd + 1;
    }
}

bool SelectLine(std::string_view strText, int nLine, std::string_view& rLine)
{
    if (nLine < 1)
        return false;
    size_t nStart = 0;
    for (int i = 1; i < nLine; ++i)
    {
        const size_t nFeed = strText.find('\n', nStart);
        if (nFeed == std::string_view::npos)
            return false;
        nStart = nFeed + 1;
    }
    const size_t nEnd = strText.find('\n', nStart);
    rLine = strText.substr(nStart, nEnd == std::string_view::npos ? std::string_view::npos : nEnd - nStart);
    return true;
}

std::string_view DropCarriageReturn(std::string_view strLine)
{
    if (!strLine.empty() && strLine.back() == '\r')
        strLine.remove_suffix(1);
    return strLine;
}

MapRows SplitMapLine(std::string_view strLine)
{
    MapRows vecRows;
    for (const std::string& strRow : Split(strLine, ','))
        vecRows.push_back(Split(strRow, ';'));
    return vecRows;
}

int ToCount(std::string_view strField)
{
    size_t i = 0;
    // The cast is needed because isspace and isdigit are undefined for negative char values, which
    // bytes above 127 can be.
    while (i < strField.size() && std::isspace(static_cast<unsigned char>(strField[i])))
        ++i;
    bool bNegative = false;
    if (i < strField.size() && (strField[i] == '+' || strField[i] == '-'))
    {
        bNegative = strField[i] == '-';
        ++i;
    }
    long long nValue = 0;
    for (; i < strField.size() && std::isdigit(static_cast<unsigned char>(strField[i])); ++i)
    {
        nValue = nValue * 10 + (strField[i] - '0');
        // Clamping after each digit keeps the next multiplication within long long, however many
        // digits follow. The limit is one above INT_MAX so that "-2147483648" still negates to
        // exactly INT_MIN; without a minus sign the same digits end as INT_MAX below.
        if (nValue > static_cast<long long>(INT_MAX) + 1)
            nValue = static_cast<long long>(INT_MAX) + 1;
    }
    if (bNegative)
        nValue = -nValue;
    if (nValue > INT_MAX)
        return INT_MAX;
    if (nValue < INT_MIN)
        return INT_MIN;
    return static_cast<int>(nValue);
}

namespace
{
bool IsLevelCount(std::string_view strField)
{
    // Five characters are enough for the largest count, 10000. Leading zeros use up that room:
    // "00012" passes as 12, "000012" is refused.
    if (strField.empty() || strField.size() > 5) return false;
    // ToCount alone would accept " 12", "+12" and "12abc", so anything but digits is refused
    // before it is called.
    for (const char c : strField)
        if (c < '0' || c > '9') return false;
    const int nCount = ToCount(strField);
    return nCount >= 1 && nCount <= kMaxLevelsPerPack;
}

// Printable bytes as they are, others as \xNN, at most 24 bytes: garbage stays one readable log line.
std::string ShowBytes(std::string_view strField)
{
    static const char kHex[] = "0123456789abcdef";
    std::string strShown;
    for (size_t i = 0; i < strField.size() && i < 24; ++i)
    {
        const auto c = static_cast<unsigned char>(strField[i]);
        // The backslash is escaped as well, so a \x in the log always comes from an escape and not
        // from the text itself.
        if (c >= 0x20 && c < 0x7f && c != '\\')
            strShown += static_cast<char>(c);
        else
            strShown += std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
    }
    if (strField.size() > 24) strShown += "...";
    return strShown;
}
} // namespace

// The counts of all lines form one list in reading order: "3;5" followed by "7" gives 3, 5, 7.
// Callers must look at strFault to tell failure, because a text whose first line is empty gives an
// empty list without a fault.
std::vector<int> ParseLevelCounts(std::string_view strText, std::string& strFault)
{
    strFault.clear();
    std::vector<int> vecCounts;
    int nLine = 0;
    for (std::string_view strLine : Lines(strText))
    {
        ++nLine;
        // A line holding only a carriage return is not empty: it is read, and refused as a count.
        if (strLine.empty())
            break;
        int nField = 0;
        for (const std::string& strField : Split(DropCarriageReturn(strLine), ';'))
        {
            ++nField;
            // Tested before the field is read, so exactly kMaxPacks counts pass and one more field
            // refuses the text, whatever it holds.
            if (vecCounts.size() == kMaxPacks)
            {
                strFault = "more than " + std::to_string(kMaxPacks) + " packs";
                return {};
            }
            // A separator at the end of a line fails here: "3;" has an empty second field.
            if (!IsLevelCount(strField))
            {
                strFault = "line " + std::to_string(nLine) + ", field " + std::to_string(nField) + " (\"" +
                           ShowBytes(strField) + "\") is not a level count from 1 to " +
                           std::to_string(kMaxLevelsPerPack);
                return {};
            }
            vecCounts.push_back(ToCount(strField));
        }
    }
    return vecCounts;
}
} // namespace LevelText
