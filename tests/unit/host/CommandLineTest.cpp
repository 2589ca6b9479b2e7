/*
 * Feeds argument lists to the command line parser and checks the options it fills in or the error
 * it reports, then tests the date and number helpers directly. Parsing returns a result whose bOk
 * tells success from refusal, with strError carrying the reason. The accepted cases check defaults
 * and values, and the refused ones check that the message names the argument at fault.
 */
#include "hosts/desktop/CommandLine.h"

#include <gtest/gtest.h>

namespace
{
CommandLineResult Parse(std::vector<std::string> vecArgs)
{
    return ParseCommandLine(vecArgs);
}
} // namespace

TEST(CommandLine, DefaultsWithoutArguments)
{
    const CommandLineResult r = Parse({});
    // An ASSERT, because the options checked below mean nothing if parsing failed.
    ASSERT_TRUE(r.bOk);
    EXPECT_FALSE(r.options.bHeadless);
    EXPECT_EQ(r.options.nWindowWidth, 540);
    EXPECT_EQ(r.options.nWindowHeight, 960);
    EXPECT_FALSE(r.options.bServicesNone);
    // Seed and date are optionals, so "not given" stays distinct from a given value such as 0.
    EXPECT_FALSE(r.options.nSeed.has_value());
    EXPECT_FALSE(r.options.nTodayYear.has_value());
    EXPECT_EQ(r.options.nBenchFrames, 0);
    EXPECT_TRUE(r.options.strAssetsDir.empty());
    EXPECT_TRUE(r.options.strDataDir.empty());
}

TEST(CommandLine, EveryOptionIsRead)
{
    // Mixes both spellings, a value as the next argument and one joined by "=". The seed
    // 4294967295 is the largest 32-bit unsigned value, so a signed parse would not hold it.
    const CommandLineResult r = Parse({"--headless", "--assets", "/a", "--data-dir=/d", "--seed", "4294967295",
                                       "--today", "2024-02-29", "--window", "720x1280", "--services", "none",
                                       "--relive-offer", "--script", "s.txt", "--bench-frames", "600"});
    ASSERT_TRUE(r.bOk) << r.strError;
    EXPECT_TRUE(r.options.bHeadless);
    EXPECT_EQ(r.options.strAssetsDir, "/a");
    EXPECT_EQ(r.options.strDataDir, "/d");
    EXPECT_EQ(r.options.nSeed.value(), 4294967295u);
    EXPECT_EQ(r.options.nTodayYear.value(), 2024);
    EXPECT_EQ(r.options.nTodayMonth.value(), 2);
    EXPECT_EQ(r.options.nTodayDay.value(), 29);
    EXPECT_EQ(r.options.nWindowWidth, 720);
    EXPECT_EQ(r.options.nWindowHeight, 1280);
    EXPECT_TRUE(r.options.bServicesNone);
    EXPECT_TRUE(r.options.bReliveOffer);
    EXPECT_EQ(r.options.strScript, "s.txt");
    EXPECT_EQ(r.options.nBenchFrames, 600);
}

TEST(CommandLine, HelpAndVersion)
{
    EXPECT_TRUE(Parse({"--help"}).options.bHelp);
    EXPECT_TRUE(Parse({"--version"}).options.bVersion);
    EXPECT_NE(GetUsageText().find("--bench-frames"), std::string::npos);
    // rfind limited to position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(GetVersionText().rfind("pentavo ", 0), 0u);
}

TEST(CommandLine, BadArgumentsAreRefusedNamingTheOption)
{
    struct Case
    {
        std::vector<std::string> vecArgs;
        const char* szMention;
    };
    // Each row breaks one rule: 4294967296 is one past the 32-bit range, "12abc" has trailing
    // text, "2024-1-01" lacks a month digit, and "+024-01-01" has the right length but a sign in
    // place of a digit.
    const Case arrCases[] = {
        {{"--frobnicate"}, "--frobnicate"},
        {{"--seed"}, "--seed"},
        {{"--seed", "-1"}, "--seed"},
        {{"--seed", "4294967296"}, "--seed"},
        {{"--seed", "12abc"}, "--seed"},
        {{"--today", "2023-02-29"}, "--today"}, // not a leap year
        {{"--today", "2024-13-01"}, "--today"},
        {{"--today", "2024-1-01"}, "--today"},
        {{"--today", "+024-01-01"}, "--today"},
        {{"--window", "540"}, "--window"},
        {{"--window", "0x960"}, "--window"},
        {{"--window", "540x-960"}, "--window"},
        {{"--window", "540x960x2"}, "--window"},
        {{"--services", "android"}, "--services"},
        {{"--bench-frames", "0"}, "--bench-frames"},
        {{"--script"}, "--script"},
        {{"--headless=yes"}, "--headless"},
        {{"extra"}, "extra"},
    };
    for (const Case& c : arrCases)
    {
        const CommandLineResult r = Parse(c.vecArgs);
        EXPECT_FALSE(r.bOk) << c.vecArgs[0];
        EXPECT_NE(r.strError.find(c.szMention), std::string::npos) << r.strError;
    }
}

TEST(CommandLine, DatesFollowTheCalendar)
{
    int y = 0;
    int m = 0;
    int d = 0;
    EXPECT_TRUE(ParseDate("2000-02-29", y, m, d));  // divisible by 400
    EXPECT_FALSE(ParseDate("1900-02-29", y, m, d)); // divisible by 100 only
    EXPECT_TRUE(ParseDate("2023-12-31", y, m, d));
    // Packs the three outputs into one number, 2023 * 10000 + 12 * 100 + 31 = 20231231, so a wrong
    // or swapped part shows.
    EXPECT_EQ(y * 10000 + m * 100 + d, 20231231);
    EXPECT_FALSE(ParseDate("2023-04-31", y, m, d));
    EXPECT_FALSE(ParseDate("2023-04-00", y, m, d));
    EXPECT_FALSE(ParseDate("2023/04/01", y, m, d));
}

TEST(CommandLine, NumbersAreWholeTextsOnly)
{
    float f = 0.0f;
    EXPECT_TRUE(ParseFloat("-12.5", f));
    EXPECT_FLOAT_EQ(f, -12.5f);
    EXPECT_TRUE(ParseFloat("1e2", f));
    EXPECT_FLOAT_EQ(f, 100.0f);
    // Several of these are forms strtof would take: it skips the leading blank, reads "nan", "inf"
    // and hex, and stops quietly at the "x" of "1.5x". 1e99 is beyond the float range of about
    // 3.4e38.
    for (const char* sz : {"", "1.5x", "nan", "inf", "0x10", "1e99", " 1"})
        EXPECT_FALSE(ParseFloat(sz, f)) << sz;
}
