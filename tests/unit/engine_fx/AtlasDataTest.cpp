/*
 * Feeds atlas descriptions held in strings to AtlasData::FromText and checks the resulting pages
 * and regions, or the refusal. A well-formed text must parse without a warning, while a malformed
 * one must yield no value and exactly one log line naming the source. LogCapture therefore has to
 * exist before the parser runs, since it sees only what is logged during its lifetime. Regions are
 * looked up by name and refer to their page by index.
 */
#include "engine/fx/AtlasData.h"

#include "FxTestUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The name passed along is what the refusal test looks for in the log line.
std::optional<AtlasData> Parse(const std::string& str)
{
    return AtlasData::FromText(str.data(), str.size(), "test.atlas");
}

// Mixes the accepted notations on purpose: a leading blank line, CRLF endings in one region,
// optional keys left out, a blank line between pages, and bounds and offsets as the short form of
// the separate keys.
const char* const kTwoPages = "\n"
                              "lihe.png\n"
                              "size: 256,128\n"
                              "format: RGBA8888\n"
                              "filter: Linear,MipMapLinearLinear\n"
                              "repeat: none\n"
                              "box\n"
                              "  rotate: false\n"
                              "  xy: 2, 4\n"
                              "  size: 120, 100\n"
                              "  orig: 128, 110\n"
                              "  offset: 4, 6\n"
                              "  index: -1\n"
                              "lid\r\n"
                              "  rotate: true\r\n"
                              "  xy: 130, 2\r\n"
                              "  size: 80, 40\r\n"
                              "  index: 3\r\n"
                              "\n"
                              "glow.png\n"
                              "size: 64,64\n"
                              "format: RGBA4444\n"
                              "filter: Nearest\n"
                              "repeat: xy\n"
                              "pma: true\n"
                              "star\n"
                              "  bounds: 1, 1, 30, 30\n"
                              "  offsets: 1, 2, 32, 34\n";
} // namespace

TEST(AtlasData, ReadsPagesAndRegions)
{
    LogCapture log;
    const std::optional<AtlasData> atlas = Parse(kTwoPages);
    // Stops the test here on failure, because everything below dereferences the result.
    ASSERT_TRUE(atlas.has_value());
    EXPECT_EQ(log.Count(), 0u);
    ASSERT_EQ(atlas->m_vecPages.size(), 2u);
    ASSERT_EQ(atlas->m_vecRegions.size(), 3u);

    const AtlasPage& p0 = atlas->m_vecPages[0];
    EXPECT_EQ(p0.m_strFile, "lihe.png");
    EXPECT_EQ(p0.m_nWidth, 256);
    EXPECT_EQ(p0.m_nHeight, 128);
    EXPECT_EQ(p0.m_strFormat, "RGBA8888");
    EXPECT_EQ(p0.m_strMinFilter, "Linear");
    // The filter line lists the minifying filter first, then the magnifying one.
    EXPECT_EQ(p0.m_strMagFilter, "MipMapLinearLinear");
    EXPECT_EQ(p0.m_strRepeat, "none");
    EXPECT_FALSE(p0.m_bPremultipliedAlpha);
    const AtlasPage& p1 = atlas->m_vecPages[1];
    EXPECT_EQ(p1.m_strFile, "glow.png");
    EXPECT_EQ(p1.m_strMinFilter, "Nearest");
    // A single filter name applies to both directions.
    EXPECT_EQ(p1.m_strMagFilter, "Nearest");
    EXPECT_EQ(p1.m_strRepeat, "xy");
    EXPECT_TRUE(p1.m_bPremultipliedAlpha);

    const AtlasRegion* pBox = atlas->FindRegion("box");
    ASSERT_NE(pBox, nullptr);
    // A region belongs to the page whose block it is listed in.
    EXPECT_EQ(pBox->m_nPage, 0);
    EXPECT_FALSE(pBox->m_bRotated);
    EXPECT_EQ(pBox->m_nX, 2);
    EXPECT_EQ(pBox->m_nY, 4);
    EXPECT_EQ(pBox->m_nWidth, 120);
    EXPECT_EQ(pBox->m_nHeight, 100);
    EXPECT_EQ(pBox->m_nOrigWidth, 128);
    EXPECT_EQ(pBox->m_nOrigHeight, 110);
    EXPECT_EQ(pBox->m_nOffsetX, 4);
    EXPECT_EQ(pBox->m_nOffsetY, 6);
    EXPECT_EQ(pBox->m_nIndex, -1);

    const AtlasRegion* pLid = atlas->FindRegion("lid");
    ASSERT_NE(pLid, nullptr);
    // Rotation is only recorded as a flag; the size stays 80 x 40 as written.
    EXPECT_TRUE(pLid->m_bRotated);
    EXPECT_EQ(pLid->m_nOrigWidth, 80) << "orig defaults to size";
    EXPECT_EQ(pLid->m_nOrigHeight, 40);
    EXPECT_EQ(pLid->m_nOffsetX, 0);
    EXPECT_EQ(pLid->m_nIndex, 3);

    const AtlasRegion* pStar = atlas->FindRegion("star");
    ASSERT_NE(pStar, nullptr);
    EXPECT_EQ(pStar->m_nPage, 1);
    EXPECT_EQ(pStar->m_nX, 1);
    EXPECT_EQ(pStar->m_nWidth, 30);
    // The short form lists offset x, offset y, original width and original height, so "1, 2, 32,
    // 34" gives 2 here and 34 below.
    EXPECT_EQ(pStar->m_nOffsetY, 2);
    EXPECT_EQ(pStar->m_nOrigHeight, 34);

    EXPECT_EQ(atlas->FindRegion("absent"), nullptr);
}

TEST(AtlasData, PageWithoutSizeAndUnknownKeysAreAccepted)
{
    // Without a size line the page width stays 0 and there is no edge to check against, so a
    // region at 500 is accepted. The keys scale and split are skipped without refusing the atlas.
    const std::optional<AtlasData> atlas = Parse("a.png\nscale: 0.5\nr\n  xy: 500, 500\n  size: 10, 10\n  split: 1,2,3,4\n");
    ASSERT_TRUE(atlas.has_value());
    EXPECT_EQ(atlas->m_vecPages[0].m_nWidth, 0);
    ASSERT_EQ(atlas->m_vecRegions.size(), 1u);
    EXPECT_EQ(atlas->m_vecRegions[0].m_nX, 500);
}

TEST(AtlasData, MalformedAtlasesAreRefusedWithOneLogLine)
{
    // Each text is meant to break one rule. For the region outside its page, 60 + 8 = 68 exceeds
    // the width of 64; the out-of-range number does not fit a 32-bit integer.
    const std::pair<const char*, std::string> aCases[] = {
        {"empty", ""},
        {"blank lines only", "\n\n  \n"},
        {"region without size", "a.png\nsize: 64,64\nr\n  xy: 0, 0\n"},
        {"xy not numbers", "a.png\nr\n  xy: left, top\n  size: 1, 1\n"},
        {"xy with one number", "a.png\nr\n  xy: 3\n  size: 1, 1\n"},
        {"xy with three numbers", "a.png\nr\n  xy: 1, 2, 3\n  size: 1, 1\n"},
        {"negative size", "a.png\nr\n  size: -4, 4\n"},
        {"number out of range", "a.png\nr\n  size: 99999999999, 4\n"},
        {"region outside its page", "a.png\nsize: 64,64\nr\n  xy: 60, 0\n  size: 8, 8\n"},
        {"rotated region outside its page", "a.png\nsize: 64,64\nr\n  rotate: true\n  xy: 0, 0\n  size: 8, 80\n"},
        {"zero page size", "a.png\nsize: 0,64\n"},
        {"unknown format", "a.png\nformat: RGBA9999\n"},
        {"unknown filter", "a.png\nfilter: Blurry,Linear\n"},
        {"unknown repeat", "a.png\nrepeat: sometimes\n"},
        {"bad rotate", "a.png\nr\n  rotate: 45\n  size: 1, 1\n"},
        {"bad pma", "a.png\npma: maybe\n"},
        {"bad index", "a.png\nr\n  size: 1, 1\n  index: first\n"},
    };
    for (const auto& [szName, strText] : aCases)
    {
        // A new capture for each case starts the count at zero, so lines from earlier cases cannot
        // add to it.
        LogCapture log;
        EXPECT_FALSE(Parse(strText).has_value()) << szName;
        // Exactly one line: a silent refusal fails as well as one that reports the same text
        // repeatedly.
        ASSERT_EQ(log.Count(), 1u) << szName;
        EXPECT_TRUE(log.AnyContains("test.atlas")) << szName;
    }
}
