/*
 * Converts calendar dates to and from day counts, checks and parses them, and supplies today's
 * date. LocalDate's methods work on their own values without locks; LocalClock's share an override
 * date and its flag under g_mutexClock, so no reader sees a half-written date. Parse and SetToday
 * accept a date only after IsValid, while DayNumber checks nothing itself.
 */
#include "engine/store/LocalClock.h"

#include "engine/core/Log.h"

#include <cstdio>
#include <ctime>
#include <mutex>

namespace
{
std::mutex g_mutexClock;
bool g_bOverridden = false;
LocalDate g_dateOverride;

bool IsLeap(int nYear)
{
    return (nYear % 4 == 0 && nYear % 100 != 0) || nYear % 400 == 0;
}

// nMonth must be 1..12, as it indexes the table; IsValid tests that first.
int DaysInMonth(int nYear, int nMonth)
{
    static const int s_anDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return nMonth == 2 && IsLeap(nYear) ? 29 : s_anDays[nMonth - 1];
}
} // namespace

// Howard Hinnant's days-from-civil: exact for every Gregorian date, no table, no time zone.
int LocalDate::DayNumber() const
{
    // Years are counted from March, so the leap day comes last and shifts no other month. For
    // 1970-01-01: y = 1969, era = 4, yoe = 369, doy = 306, doe = 135080, and 4 * 146097 + 135080 -
    // 719468 = 0.
    const int y = m_nYear - (m_nMonth <= 2 ? 1 : 0);
    // Division truncates toward zero, so negative years are shifted first to round down.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int mp = (m_nMonth + 9) % 12; // March = 0
    const int doy = (153 * mp + 2) / 5 + m_nDay - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

LocalDate LocalDate::FromDayNumber(int nDays)
{
    const int z = nDays + 719468;
    const int era = (z >= 0 ? z : z - 146096) / 146097;
    const int doe = z - era * 146097;
    // The corrections take out the leap days, so that the last day of a leap year stays in its
    // year.
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    LocalDate date;
    date.m_nDay = doy - (153 * mp + 2) / 5 + 1;
    date.m_nMonth = mp < 10 ? mp + 3 : mp - 9;
    date.m_nYear = yoe + era * 400 + (date.m_nMonth <= 2 ? 1 : 0);
    return date;
}

bool LocalDate::IsValid() const
{
    return m_nYear >= 1 && m_nYear <= 9999 && m_nMonth >= 1 && m_nMonth <= 12 && m_nDay >= 1 &&
           m_nDay <= DaysInMonth(m_nYear, m_nMonth);
}

std::string LocalDate::ToString() const
{
    char sz[32];
    std::snprintf(sz, sizeof sz, "%04d-%02d-%02d", m_nYear, m_nMonth, m_nDay);
    return sz;
}

bool LocalDate::Parse(const std::string& str, LocalDate& rDate)
{
    // The length check comes first and keeps every index below in range.
    if (str.size() != 10 || str[4] != '-' || str[7] != '-') return false;
    auto digits = [&](size_t nFrom, size_t nCount, int& rOut)
    {
        rOut = 0;
        for (size_t i = nFrom; i < nFrom + nCount; ++i)
        {
            if (str[i] < '0' || str[i] > '9') return false;
            rOut = rOut * 10 + (str[i] - '0');
        }
        return true;
    };
    LocalDate date;
    if (!digits(0, 4, date.m_nYear) || !digits(5, 2, date.m_nMonth) || !digits(8, 2, date.m_nDay) || !date.IsValid())
        return false;
    rDate = date;
    return true;
}

LocalDate LocalClock::Today()
{
    {
        std::lock_guard<std::mutex> lock(g_mutexClock);
        if (g_bOverridden) return g_dateOverride;
    }
    const std::time_t t = std::time(nullptr);
    std::tm tmLocal{};
    LocalDate date;
    // If the conversion fails, the date stays at its default, 1970-01-01.
    if (localtime_r(&t, &tmLocal))
    {
        date.m_nYear = tmLocal.tm_year + 1900;
        date.m_nMonth = tmLocal.tm_mon + 1;
        date.m_nDay = tmLocal.tm_mday;
    }
    return date;
}

bool LocalClock::SetToday(const LocalDate& date)
{
    if (!date.IsValid())
    {
        LOG_WARN("LocalClock", "refusing invalid date %s", date.ToString().c_str());
        return false;
    }
    std::lock_guard<std::mutex> lock(g_mutexClock);
    g_dateOverride = date;
    g_bOverridden = true;
    return true;
}

void LocalClock::ClearToday()
{
    std::lock_guard<std::mutex> lock(g_mutexClock);
    g_bOverridden = false;
}

bool LocalClock::IsOverridden()
{
    std::lock_guard<std::mutex> lock(g_mutexClock);
    return g_bOverridden;
}
