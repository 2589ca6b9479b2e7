/*
 * Checks calendar arithmetic, strict date parsing and the replaceable current date. The date tests
 * convert in both directions, so a day number or a text must lead back to the same date. The clock
 * test changes state shared through static calls, so it sets an override, tries an invalid one,
 * then clears it before comparing with the system date.
 */
#include "engine/store/LocalClock.h"

#include <ctime>
#include <gtest/gtest.h>

TEST(LocalDate, DayNumberMatchesKnownDates)
{
    struct
    {
        LocalDate date;
        // Days are counted from 1970-01-01 as 0, so earlier dates are negative: 1969-12-31 is -1.
        int nDays;
    } cases[] = {
        {{1970, 1, 1}, 0},      {{1969, 12, 31}, -1}, {{2000, 3, 1}, 11017},
        {{2024, 2, 29}, 19782}, {{1, 1, 1}, -719162}, {{9999, 12, 31}, 2932896},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.date.DayNumber(), c.nDays) << c.date.ToString();
        EXPECT_EQ(LocalDate::FromDayNumber(c.nDays), c.date) << c.nDays;
    }
}

TEST(LocalDate, ConsecutiveDaysAcrossMonthsYearsAndLeapDays)
{
    // One day before the loop's first value, so that the first pass already has a predecessor. The
    // walk runs from 1967-10-24 to 2024-10-03 and crosses the leap day of 2000.
    LocalDate prev = LocalDate::FromDayNumber(-800);
    for (int n = -799; n < 20000; ++n)
    {
        const LocalDate date = LocalDate::FromDayNumber(n);
        ASSERT_TRUE(date.IsValid()) << n;
        ASSERT_EQ(date.DayNumber(), n);
        const bool bNextInMonth =
            date.m_nYear == prev.m_nYear && date.m_nMonth == prev.m_nMonth && date.m_nDay == prev.m_nDay + 1;
        const bool bNextMonth =
            date.m_nDay == 1 && ((date.m_nMonth == prev.m_nMonth + 1 && date.m_nYear == prev.m_nYear) ||
                                 (date.m_nMonth == 1 && prev.m_nMonth == 12 && date.m_nYear == prev.m_nYear + 1));
        ASSERT_TRUE(bNextInMonth || bNextMonth) << prev.ToString() << " -> " << date.ToString();
        prev = date;
    }
}

TEST(LocalDate, ParseIsStrict)
{
    struct
    {
        const char* sz;
        bool bOk;
        LocalDate date;
    } cases[] = {
        {"2024-02-29", true, {2024, 2, 29}},
        {"2023-02-29", false, {}},
        {"1900-02-29", false, {}},
        {"2000-02-29", true, {2000, 2, 29}},
        {"2024-13-01", false, {}},
        {"2024-04-31", false, {}},
        {"2024-4-01", false, {}},
        {"2024-04-01x", false, {}},
        {"20a4-04-01", false, {}},
        {"", false, {}},
        {"0000-01-01", false, {}},
        {"2024-12-31", true, {2024, 12, 31}},
    };
    for (const auto& c : cases)
    {
        // A valid date that no case uses: a failed Parse must leave its output argument untouched,
        // and this value would reveal a partial write.
        LocalDate date{1234, 5, 6};
        EXPECT_EQ(LocalDate::Parse(c.sz, date), c.bOk) << c.sz;
        const LocalDate expected = c.bOk ? c.date : LocalDate{1234, 5, 6};
        EXPECT_EQ(date, expected) << c.sz;
        if (c.bOk)
        {
            EXPECT_EQ(date.ToString(), c.sz);
        }
    }
}

TEST(LocalClock, OverrideThenBackToTheSystemDate)
{
    ASSERT_TRUE(LocalClock::SetToday({2031, 7, 15}));
    EXPECT_TRUE(LocalClock::IsOverridden());
    EXPECT_EQ(LocalClock::Today(), (LocalDate{2031, 7, 15}));
    // February 30 is refused, and the earlier override must stay in force.
    EXPECT_FALSE(LocalClock::SetToday({2031, 2, 30}));
    EXPECT_EQ(LocalClock::Today(), (LocalDate{2031, 7, 15}));

    LocalClock::ClearToday();
    EXPECT_FALSE(LocalClock::IsOverridden());
    // Compare with the C library's local time; retry once in case the test straddles midnight.
    for (int nTry = 0; nTry < 2; ++nTry)
    {
        const std::time_t t = std::time(nullptr);
        std::tm tm{};
        localtime_r(&t, &tm);
        const LocalDate today = LocalClock::Today();
        // tm_year counts from 1900 and tm_mon from 0, so 124, 1, 29 means 2024-02-29.
        if (today == LocalDate{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday}) return;
    }
    ADD_FAILURE() << "LocalClock::Today() differs from localtime";
}
