// The font maker's output read back by the engine's reader: every glyph on the page, sane metrics.

#include "UITestSupport.h"

#include "FontBaker.h"

#include "engine/store/FileUtils.h"
#include "engine/ui/BitmapFont.h"

#include <filesystem>

TEST(FontMakerTest, BakedDejaVuFontReadsBackWithMatchingMetrics)
{
    const std::string strTtf = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    if (!std::filesystem::exists(strTtf)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    for (int nOutline : {0, 2})
    {
        SCOPED_TRACE(nOutline);
        FontBakeOptions options;
        options.strFontFile = strTtf;
        options.nPixelSize = 24;
        options.nOutline = nOutline;
        options.vecChars = FontBaker::DecodeUtf8("0123456789*/AVé");
        FontBaker baker;
        ASSERT_TRUE(baker.Bake(options)) << baker.GetError();
        const std::string strFnt = UITest::AssetRoot() + "baked/score" + std::to_string(nOutline) + ".fnt";
        ASSERT_TRUE(baker.Write(strFnt));
        ASSERT_TRUE(std::filesystem::exists(UITest::AssetRoot() + "baked/score" + std::to_string(nOutline) + ".png"));

        LogCapture log;
        auto pFont = BitmapFont::Parse(FileUtils::GetInstance().GetStringFromFile(strFnt), strFnt);
        ASSERT_NE(pFont, nullptr) << log.Joined();
        EXPECT_TRUE(log.Lines().empty()) << log.Joined(); // no glyph off its page
        EXPECT_EQ(pFont->GetGlyphCount(), 16u);           // the 15 asked for and the space
        EXPECT_GE(pFont->GetLineHeight(), 24 + 2 * nOutline);
        EXPECT_LE(pFont->GetBase(), pFont->GetLineHeight());
        for (uint32_t c : FontBaker::DecodeUtf8("0123456789*/AVé "))
        {
            const BitmapGlyph* g = pFont->FindGlyph(c);
            ASSERT_NE(g, nullptr) << c;
            EXPECT_GT(g->nAdvanceX, 0) << c;
            EXPECT_GE(g->nOffsetY, 0) << c; // nothing pokes above the line box
            EXPECT_LE(g->nOffsetY + g->nHeight, pFont->GetLineHeight()) << c;
        }
        // Digits share one advance in DejaVu, so score labels do not wobble as numbers change.
        EXPECT_EQ(pFont->FindGlyph('1')->nAdvanceX, pFont->FindGlyph('8')->nAdvanceX);
        const TextLayout layout = pFont->LayOutText("120", eTextAlignLeft);
        EXPECT_GE(layout.szText.width, 3.0f * static_cast<float>(pFont->FindGlyph('0')->nAdvanceX) - 6.0f);
    }
}

TEST(FontMakerTest, RefusesWhatItCannotBake)
{
    FontBakeOptions options;
    options.strFontFile = "/nonexistent/font.ttf";
    FontBaker baker;
    EXPECT_FALSE(baker.Bake(options));
    EXPECT_NE(baker.GetError().find("/nonexistent/font.ttf"), std::string::npos);

    options.strFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    options.nPixelSize = 2;
    EXPECT_FALSE(baker.Bake(options));
}
