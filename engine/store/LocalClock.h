#pragma once
// The local calendar date, the only wall-clock reading the game makes (the daily gift). It comes from the system's
// local time unless a date was set (the host's --today and a script's `today`), so tests can walk through days.

#include <string>

struct LocalDate
{
    int m_nYear = 1970;
    int m_nMonth = 1; // 1..12
    int m_nDay = 1;   // 1..31

    constexpr bool operator==(const LocalDate&) const = default;

    // Days since 1970-01-01 in the proleptic Gregorian calendar (negative before it): consecutive days differ by 1,
    // also across months and years.
    int DayNumber() const;
    static LocalDate FromDayNumber(int nDays);

    bool IsValid() const;         // a real calendar day, years 1..9999
    std::string ToString() const; // "YYYY-MM-DD"
    // Strict "YYYY-MM-DD" with a real calendar day; false (and rDate untouched) otherwise.
    static bool Parse(const std::string& str, LocalDate& rDate);
};

class LocalClock
{
public:
    // The date set with SetToday, else today's date in the system's local time zone.
    static LocalDate Today();
    // Fixes the date from now on; an invalid date is refused with a log line (and false).
    static bool SetToday(const LocalDate& date);
    // Back to the system's clock.
    static void ClearToday();
    static bool IsOverridden();
};
