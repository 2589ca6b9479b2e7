/*
 * Parses numbers, dates and sizes strictly: the whole text must fit, and the outputs are written
 * on success alone. ParseDate and ParseSize cut the text up and leave digits and ranges to
 * ParseInt.
 */
#include "hosts/common/TextParse.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

bool ParseInt(const std::string& str, long long nMin, long long nMax, long long& nOut)
{
    // Twenty characters hold a sign and the 19 digits of the largest 64-bit value.
    if (str.empty() || str.size() > 20) return false;
    for (size_t i = 0; i < str.size(); ++i)
    {
        const char c = str[i];
        // Also refuses leading spaces, which strtoll would skip.
        if (!((c >= '0' && c <= '9') || (i == 0 && (c == '-' || c == '+') && str.size() > 1))) return false;
    }
    // strtoll sets errno on overflow but does not clear it on success.
    errno = 0;
    char* pEnd = nullptr;
    const long long n = std::strtoll(str.c_str(), &pEnd, 10);
    if (errno != 0 || *pEnd != '\0' || n < nMin || n > nMax) return false;
    nOut = n;
    return true;
}

bool ParseFloat(const std::string& str, float& fOut)
{
    if (str.empty()) return false;
    // strtof would take "inf", "nan" and hex floats; script numbers are plain decimals.
    for (const char c : str)
        if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E')) return false;
    errno = 0;
    char* pEnd = nullptr;
    const float f = std::strtof(str.c_str(), &pEnd);
    // Text such as "1-2" passes the character test; the parse stops at the minus, and pEnd shows
    // it.
    if (errno != 0 || *pEnd != '\0' || !std::isfinite(f)) return false;
    fOut = f;
    return true;
}

bool ParseDate(const std::string& str, int& nYear, int& nMonth, int& nDay)
{
    if (str.size() != 10 || str[4] != '-' || str[7] != '-') return false;
    long long y = 0;
    long long m = 0;
    long long d = 0;
    if (!ParseInt(str.substr(0, 4), 1900, 9999, y) || !ParseInt(str.substr(5, 2), 1, 12, m) ||
        !ParseInt(str.substr(8, 2), 1, 31, d))
        return false;
    // ParseInt accepts a sign, so "2024-+5-01" would otherwise pass as May.
    if (str[0] == '+' || str[0] == '-' || str[5] == '+' || str[8] == '+') return false;
    static const int s_arrDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 2000 is a leap year, 1900 is not.
    const bool bLeap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    const int nMonthDays = s_arrDays[m - 1] + ((m == 2 && bLeap) ? 1 : 0);
    if (d > nMonthDays) return false;
    nYear = static_cast<int>(y);
    nMonth = static_cast<int>(m);
    nDay = static_cast<int>(d);
    return true;
}

bool ParseSize(const std::string& str, int& nW, int& nH)
{
    // Splits at the first x; in "1x2x3" ParseInt refuses the rest, "2x3".
    const size_t nX = str.find('x');
    if (nX == std::string::npos) return false;
    long long w = 0;
    long long h = 0;
    if (!ParseInt(str.substr(0, nX), 1, 16384, w) || !ParseInt(str.substr(nX + 1), 1, 16384, h)) return false;
    nW = static_cast<int>(w);
    nH = static_cast<int>(h);
    return true;
}
