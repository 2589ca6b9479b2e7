// The font maker's output read back by the engine's reader: every glyph on the page, sane metrics.

#include "UITestSupport.h"

#include "FontBaker.h"

#include "engine/store/FileUtils.h"
#include "engine/ui/BitmapFont.h"

#include <cmath>
#include <filesystem>
#include <map>

// The same face the game's fonts are baked from; ./test installs it.
static const char* const kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

TEST(FontMakerTest, BakedDejaVuFontReadsBackWithMatchingMetrics)
{
    const std::string strTtf = kDejaVuBold;
    ASSERT_TRUE(std::filesystem::exists(strTtf)) << "fonts-dejavu-core (cmake/debian-packages.txt) is missing";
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

// A font baked for denser screens draws its glyphs larger, but in units it lays text out as the plain bake does:
// each advance, the line height, the base and each kerning pair within the rounding to whole pixels.
TEST(FontMakerTest, DenserBakeKeepsTheMetricsInUnits)
{
    const std::string strTtf = kDejaVuBold;
    ASSERT_TRUE(std::filesystem::exists(strTtf)) << "fonts-dejavu-core (cmake/debian-packages.txt) is missing";
    const auto bake = [&](float fScale, int nOutline, FontBaker& baker)
    {
        FontBakeOptions options;
        options.strFontFile = strTtf;
        options.nPixelSize = 30;
        options.nOutline = nOutline;
        options.nShadow = 2;
        options.vecChars = FontBaker::DecodeUtf8("AVTo019 ");
        options.fScale = fScale;
        return baker.Bake(options);
    };
    for (const auto& [fScale, nOutline] : std::vector<std::pair<float, int>>{{1.5f, 0}, {1.5f, 5}, {2.0f, 3}})
    {
        SCOPED_TRACE(std::to_string(fScale) + " outline " + std::to_string(nOutline));
        FontBaker plain, dense;
        ASSERT_TRUE(bake(1.0f, nOutline, plain)) << plain.GetError();
        ASSERT_TRUE(bake(fScale, nOutline, dense)) << dense.GetError();
        const float fRound = 0.5f / fScale + 1e-4f; // half a dense pixel, in units
        EXPECT_NEAR(static_cast<float>(dense.GetLineHeight()) / fScale, static_cast<float>(plain.GetLineHeight()),
                    fRound);
        EXPECT_NEAR(static_cast<float>(dense.GetBase()) / fScale, static_cast<float>(plain.GetBase()), fRound);
        ASSERT_EQ(dense.GetGlyphs().size(), plain.GetGlyphs().size());
        float fTallPlain = 0.0f, fTallDense = 0.0f;
        for (size_t i = 0; i < plain.GetGlyphs().size(); ++i)
        {
            const BakedGlyph& a = plain.GetGlyphs()[i];
            const BakedGlyph& b = dense.GetGlyphs()[i];
            ASSERT_EQ(a.nId, b.nId);
            EXPECT_NEAR(static_cast<float>(b.nAdvanceX) / fScale, static_cast<float>(a.nAdvanceX), fRound) << a.nId;
            fTallPlain = std::max(fTallPlain, static_cast<float>(a.nHeight));
            fTallDense = std::max(fTallDense, static_cast<float>(b.nHeight));
        }
        // The pictures are really baked larger, not the same glyphs with other numbers.
        EXPECT_NEAR(fTallDense / fTallPlain, fScale, 0.15f);
        std::map<std::pair<uint32_t, uint32_t>, int> mapPlain;
        for (const BakedKerning& k : plain.GetKernings())
            mapPlain[{k.nFirst, k.nSecond}] = k.nAmount;
        EXPECT_FALSE(mapPlain.empty()) << "A-V and T-o kern in DejaVu";
        for (const BakedKerning& k : dense.GetKernings())
            EXPECT_NEAR(static_cast<float>(k.nAmount) / fScale, static_cast<float>(mapPlain[{k.nFirst, k.nSecond}]),
                        fRound);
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
    options.nPixelSize = 24;
    options.fScale = 0.0f; // no density
    EXPECT_FALSE(baker.Bake(options));
}
