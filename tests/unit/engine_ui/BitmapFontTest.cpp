// Bitmap-font metrics from a small fixture font: glyph records, kerning, line height, alignment, fallbacks,
// the files a font maker may get wrong, and pages baked at more than one pixel per unit.

#include "UITestSupport.h"

#include "engine/core/Scene.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/BitmapFont.h"
#include "engine/ui/BitmapLabel.h"

class BitmapFontTest : public UISceneTest
{
protected:
    std::unique_ptr<BitmapFont> Fixture()
    {
        auto pFont = BitmapFont::Parse(UITest::FixtureFontText(), "fonts/fixture.fnt");
        EXPECT_NE(pFont, nullptr);
        return pFont;
    }
};

TEST_F(BitmapFontTest, ParsesTheFileRecords)
{
    auto pFont = Fixture();
    ASSERT_NE(pFont, nullptr);
    EXPECT_EQ(pFont->GetFace(), "Fixture");
    EXPECT_EQ(pFont->GetSize(), 16);
    EXPECT_EQ(pFont->GetLineHeight(), 20);
    EXPECT_EQ(pFont->GetBase(), 16);
    EXPECT_EQ(pFont->GetPageWidth(), 64);
    EXPECT_EQ(pFont->GetGlyphCount(), 6u);
    EXPECT_EQ(pFont->GetPagePath(0), "fonts/digits.png"); // beside the .fnt
    const BitmapGlyph* pTwo = pFont->FindGlyph('2');
    ASSERT_NE(pTwo, nullptr);
    EXPECT_EQ(pTwo->nX, 10);
    EXPECT_EQ(pTwo->nWidth, 9);
    EXPECT_EQ(pTwo->nHeight, 14);
    EXPECT_EQ(pTwo->nOffsetY, 2);
    EXPECT_EQ(pTwo->nAdvanceX, 10);
    EXPECT_EQ(pFont->FindGlyph('3'), nullptr);
    EXPECT_EQ(pFont->GetKerning('A', 'V'), -3);
    EXPECT_EQ(pFont->GetKerning('V', 'A'), 0);
}

TEST_F(BitmapFontTest, LayoutMetrics)
{
    auto pFont = Fixture();
    ASSERT_NE(pFont, nullptr);
    struct Case
    {
        const char* szText;
        float fWidth, fHeight;
        size_t nGlyphs;
    } cases[] = {
        {"12", 20, 20, 2},        {"AV", 21, 20, 2}, // 12 + 12 - 3 kerning
        {"A V", 29, 20, 3},                          // no kerning across the space
        {"1\n22", 20, 40, 3},                        // two lines
        {"", 0, 20, 0},           {"1Z", 19, 20, 2}, // Z is missing: the '?' glyph (advance 9) stands in
        {"1\xC3\xA9", 19, 20, 2},                    // e-acute decodes to one missing character, not two
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.szText);
        const TextLayout layout = pFont->LayOutText(c.szText, eTextAlignLeft);
        EXPECT_FLOAT_EQ(layout.szText.width, c.fWidth);
        EXPECT_FLOAT_EQ(layout.szText.height, c.fHeight);
        EXPECT_EQ(layout.vecGlyphs.size(), c.nGlyphs);
    }

    // Quads: x from the pen plus xoffset, y from the line top down by yoffset and the glyph height.
    const TextLayout two = pFont->LayOutText("1\n22", eTextAlignLeft);
    ASSERT_EQ(two.vecGlyphs.size(), 3u);
    EXPECT_EQ(two.vecGlyphs[0].rcQuad, Rect(1, 40 - 2 - 14, 8, 14));  // "1" on the top line
    EXPECT_EQ(two.vecGlyphs[2].rcQuad, Rect(10, 20 - 2 - 14, 9, 14)); // second "2" on the bottom line
}

TEST_F(BitmapFontTest, AlignmentShiftsShorterLines)
{
    auto pFont = Fixture();
    ASSERT_NE(pFont, nullptr);
    struct Case
    {
        eTextAlign eAlign;
        float fShift;
    } cases[] = {{eTextAlignLeft, 0}, {eTextAlignCenter, 5}, {eTextAlignRight, 10}};
    for (const Case& c : cases)
    {
        // "1" (10 wide) under "22" (20 wide).
        const TextLayout layout = pFont->LayOutText("22\n1", c.eAlign);
        ASSERT_EQ(layout.vecGlyphs.size(), 3u);
        EXPECT_FLOAT_EQ(layout.vecGlyphs[2].rcQuad.origin.x, 1 + c.fShift) << static_cast<int>(c.eAlign);
        EXPECT_FLOAT_EQ(layout.vecGlyphs[0].rcQuad.origin.x, 0) << static_cast<int>(c.eAlign);
    }
}

TEST_F(BitmapFontTest, BadFilesAreRefusedOrCleanedWithALogLine)
{
    struct Case
    {
        const char* szName;
        std::string strText;
        bool bUsable;
        const char* szReason;
    } cases[] = {
        {"empty.fnt", "", false, "no common line"},
        {"nolines.fnt", "info face=x\nchars count=0\n", false, "no common line"},
        {"zero_height.fnt", "common lineHeight=0 scaleW=8 scaleH=8\nchar id=49 x=0 y=0 width=1 height=1 xadvance=1\n",
         false, "lineHeight"},
        {"no_glyph.fnt", "common lineHeight=10 scaleW=8 scaleH=8 pages=1\n", false, "no usable glyph"},
        {"off_page.fnt",
         "common lineHeight=10 scaleW=8 scaleH=8 pages=1\nchar id=49 x=0 y=0 width=4 height=4 xadvance=5\n"
         "char id=50 x=6 y=0 width=4 height=4 xadvance=5\nchar id=51 x=a y=0 width=1 height=1 xadvance=1\n",
         true, "skipped 2 bad char"},
        {"huge_pages.fnt", "common lineHeight=10 pages=100000\nchar id=49 x=0 y=0 width=1 height=1 xadvance=1\n", false,
         "page count"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.szName);
        LogCapture log;
        auto pFont = BitmapFont::Parse(c.strText, c.szName);
        EXPECT_EQ(pFont != nullptr, c.bUsable);
        ASSERT_EQ(log.Lines().size(), 1u) << log.Joined();
        EXPECT_NE(log.Lines()[0].find(c.szName), std::string::npos) << log.Joined();
        EXPECT_NE(log.Lines()[0].find(c.szReason), std::string::npos) << log.Joined();
        if (pFont)
        {
            EXPECT_NE(pFont->FindGlyph('1'), nullptr);
            EXPECT_EQ(pFont->FindGlyph('2'), nullptr); // its rectangle runs off the 8x8 page
        }
    }
}

TEST_F(BitmapFontTest, LabelSizesToItsTextAndKeepsTheStringWithoutAFont)
{
    auto pLabel = BitmapLabel::Create("12", "ui_test/digits.fnt");
    ASSERT_NE(pLabel, nullptr);
    EXPECT_EQ(pLabel->GetContentSize(), Size(20, 20));
    EXPECT_FLOAT_EQ(pLabel->GetLineHeight(), 20.0f);
    pLabel->SetString("AV\n1");
    EXPECT_EQ(pLabel->GetString(), "AV\n1");
    EXPECT_EQ(pLabel->GetContentSize(), Size(21, 40));

    LogCapture log;
    EXPECT_EQ(BitmapLabel::Create("3", "ui_test/nothere.fnt"), nullptr);
    ASSERT_EQ(log.Lines().size(), 1u) << log.Joined();
    EXPECT_NE(log.Lines()[0].find("ui_test/nothere.fnt"), std::string::npos);

    auto pBare = BitmapLabel::Create();
    pBare->SetString("7");
    EXPECT_FALSE(pBare->SetFontFile("ui_test/nothere.fnt"));
    EXPECT_EQ(pBare->GetString(), "7"); // code reading the label back still sees its text
}

TEST_F(BitmapFontTest, LabelDrawsOneQuadPerVisibleGlyphFromThePage)
{
    BitmapLabel* pLabel = GetScene()->AddChild(BitmapLabel::Create("1 2", "ui_test/digits.fnt"));
    ASSERT_NE(pLabel, nullptr);
    pLabel->SetAnchorPoint(Vec2(0, 0));
    pLabel->SetPosition(100, 200);
    pLabel->SetColor(Color3B{255, 128, 0});
    RenderQueue queue;
    GetScene()->Visit(queue, AffineTransform());
    const auto& vecCommands = queue.GetCommands();
    ASSERT_EQ(vecCommands.size(), 2u); // the space draws nothing
    const QuadCommand& one = vecCommands[0].quad;
    ASSERT_NE(one.pTexture, nullptr);
    EXPECT_FLOAT_EQ(one.v[0].x, 101); // bottom-left: pen 0 + xoffset 1
    EXPECT_FLOAT_EQ(one.v[0].y, 200 + 20 - 2 - 14);
    EXPECT_FLOAT_EQ(one.v[3].x, 109);
    EXPECT_FLOAT_EQ(one.v[3].u, 8.0f / 64.0f); // glyph "1" spans x 0..8 of the 64-wide page
    EXPECT_FLOAT_EQ(one.v[3].v, 0.0f);
    EXPECT_FLOAT_EQ(one.v[0].v, 14.0f / 32.0f);
    EXPECT_EQ(one.v[0].color, (Color4B{255, 128, 0, 255}));
    EXPECT_FLOAT_EQ(vecCommands[1].quad.v[0].x, 100 + 15); // "2" after "1" (10) and the space (5)
}

// The same file read as a page of 1, 1.5 or 2 pixels per unit: every metric (pen, offsets, kerning, line height)
// is divided by the page's density, while the glyph still samples the same part of the page.
TEST_F(BitmapFontTest, PageDensityDividesEveryMetricButNotTheTextureCoordinates)
{
    for (float fScale : {1.0f, 1.5f, 2.0f})
    {
        SCOPED_TRACE(fScale);
        TextureCache::GetInstance().RemoveAllTextures();
        BitmapFont::PurgeCache();
        TextureCache::GetInstance().SetFileContentScale(fScale);
        BitmapLabel* pLabel = GetScene()->AddChild(BitmapLabel::Create("AV\n1", "ui_test/digits.fnt"));
        ASSERT_NE(pLabel, nullptr);
        ASSERT_NE(pLabel->GetFont(), nullptr);
        EXPECT_FLOAT_EQ(pLabel->GetFont()->GetContentScale(), fScale); // taken from the page
        EXPECT_EQ(pLabel->GetFont()->GetLineHeight(), 20);              // the file's numbers stay pixels
        EXPECT_FLOAT_EQ(pLabel->GetLineHeight(), 20.0f / fScale);
        // "AV": 12 + 12 - 3 kerning wide; two lines of 20.
        EXPECT_FLOAT_EQ(pLabel->GetContentSize().width, 21.0f / fScale);
        EXPECT_FLOAT_EQ(pLabel->GetContentSize().height, 40.0f / fScale);

        pLabel->SetString("1");
        pLabel->SetAnchorPoint(Vec2(0, 0));
        pLabel->SetPosition(100, 200);
        RenderQueue queue;
        GetScene()->Visit(queue, AffineTransform());
        ASSERT_EQ(queue.GetCommands().size(), 1u);
        const QuadCommand& one = queue.GetCommands()[0].quad;
        EXPECT_FLOAT_EQ(one.v[0].x, 100 + 1 / fScale); // xoffset 1 pixel
        EXPECT_FLOAT_EQ(one.v[3].x, 100 + 9 / fScale); // 8 pixels wide
        EXPECT_FLOAT_EQ(one.v[0].y, 200 + (20 - 2 - 14) / fScale);
        EXPECT_FLOAT_EQ(one.v[3].u, 8.0f / 64.0f);
        EXPECT_FLOAT_EQ(one.v[0].v, 14.0f / 32.0f);
        GetScene()->RemoveChild(pLabel);
    }
}
