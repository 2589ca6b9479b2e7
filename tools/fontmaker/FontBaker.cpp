/*
 * Draws a set of characters from a font file as coloured glyph cells, packs them onto one page and
 * saves it as a PNG with a BMFont text description. Bake does the measuring and drawing, fills the
 * glyph and kerning lists and ends by calling Pack, which gives each glyph its place and sets the
 * page size. Write and BuildFntText only read that state, so they need a Bake that returned true.
 * Spacing between letters is measured at the design size and scaled afterwards, while the shapes
 * are drawn at the scaled size; the order of the steps in Bake depends on this.
 */
#include "FontBaker.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace
{
// An 8-bit coverage mask placed relative to the pen: left and top as FreeType gives them (top = y up from baseline).
struct Mask
{
    int nLeft = 0;
    int nTop = 0;
    int nWidth = 0;
    int nHeight = 0;
    std::vector<uint8_t> vecCoverage;

    uint8_t At(int x, int y) const // x, y in mask pixels; outside: 0
    {
        // Bake probes each layer at every pixel of a cell that may be larger than the layer, so
        // reads outside the mask are normal and mean "no coverage".
        if (x < 0 || y < 0 || x >= nWidth || y >= nHeight) return 0;
        return vecCoverage[static_cast<size_t>(y) * static_cast<size_t>(nWidth) + static_cast<size_t>(x)];
    }
};

// Copies the pixels out, since the FreeType glyph that owns them is released soon after. Rows are
// stepped by pitch in the source and packed without padding in the mask. An empty bitmap gives a
// mask of width 0, which Bake takes as "no such layer".
Mask MaskFromBitmap(const FT_Bitmap& bmp, int nLeft, int nTop)
{
    Mask m;
    m.nLeft = nLeft;
    m.nTop = nTop;
    m.nWidth = static_cast<int>(bmp.width);
    m.nHeight = static_cast<int>(bmp.rows);
    m.vecCoverage.resize(static_cast<size_t>(m.nWidth) * static_cast<size_t>(m.nHeight));
    for (int y = 0; y < m.nHeight; ++y)
        for (int x = 0; x < m.nWidth; ++x)
            m.vecCoverage[static_cast<size_t>(y * m.nWidth + x)] = bmp.buffer[y * bmp.pitch + x];
    return m;
}

// Declared in Bake before the face and stroker guards and therefore destroyed after them; both
// must be gone before the library is.
struct FreeTypeLibrary
{
    FT_Library lib = nullptr;
    FreeTypeLibrary() { FT_Init_FreeType(&lib); }
    ~FreeTypeLibrary()
    {
        if (lib) FT_Done_FreeType(lib);
    }
};

struct Rgba
{
    float r = 0, g = 0, b = 0, a = 0;
};

// Non-premultiplied "source over destination".
Rgba Over(const Rgba& src, const Rgba& dst)
{
    // The colours are weighted by their alpha and divided by the combined alpha. White at 0.5 over
    // black at 0.5 gives alpha 0.75 and colour 0.5 / 0.75 = 0.67.
    const float fA = src.a + dst.a * (1.0f - src.a);
    // Two fully transparent inputs would divide by zero.
    if (fA <= 0.0f) return {};
    const auto mix = [&](float s, float d) { return (s * src.a + d * dst.a * (1.0f - src.a)) / fA; };
    return {mix(src.r, dst.r), mix(src.g, dst.g), mix(src.b, dst.b), fA};
}

// Takes 0xRRGGBB: 0xFF8000 becomes 1.0, 0.502, 0.0.
Rgba FromRgb(uint32_t n, float fAlpha)
{
    return {static_cast<float>((n >> 16) & 0xFF) / 255.0f, static_cast<float>((n >> 8) & 0xFF) / 255.0f,
            static_cast<float>(n & 0xFF) / 255.0f, fAlpha};
}
} // namespace

// Turns UTF-8 into code points and drops malformed bytes without a replacement character. The
// bytes C3 A9 give (0x03 << 6) | 0x29 = U+00E9.
std::vector<uint32_t> FontBaker::DecodeUtf8(const std::string& strText)
{
    std::vector<uint32_t> vec;
    const auto* p = reinterpret_cast<const unsigned char*>(strText.data());
    const size_t n = strText.size();
    for (size_t i = 0; i < n;)
    {
        const unsigned char c = p[i];
        int nExtra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (nExtra == 0)
        {
            vec.push_back(c);
            ++i;
            continue;
        }
        // Skips a byte that cannot start a sequence, or a start whose sequence would run past the
        // end. Only one byte is skipped; continuation bytes left behind are dropped by the same
        // test on later rounds.
        if (nExtra < 0 || i + static_cast<size_t>(nExtra) >= n)
        {
            ++i;
            continue;
        }
        uint32_t nCode = nExtra == 1 ? (c & 0x1Fu) : nExtra == 2 ? (c & 0x0Fu) : (c & 0x07u);
        bool bOk = true;
        for (int k = 1; k <= nExtra; ++k)
        {
            const unsigned char cc = p[i + static_cast<size_t>(k)];
            if ((cc & 0xC0) != 0x80)
            {
                bOk = false;
                break;
            }
            nCode = (nCode << 6) | (cc & 0x3Fu);
        }
        if (bOk) vec.push_back(nCode);
        // After a broken sequence only the lead byte is passed over, so the byte that broke it
        // gets its own chance: C3 41 still yields 'A'.
        i += bOk ? static_cast<size_t>(nExtra) + 1 : 1;
    }
    return vec;
}

bool FontBaker::Bake(const FontBakeOptions& options)
{
    // A baker can be used again: results of an earlier bake must not mix with the new ones.
    m_vecGlyphs.clear();
    m_vecKernings.clear();
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(options.fScale >= 0.25f && options.fScale <= 8.0f))
    {
        m_strError = "scale must be between 0.25 and 8";
        return false;
    }
    const float fScale = options.fScale;
    m_nPixelSize = static_cast<int>(std::lround(static_cast<float>(options.nPixelSize) * fScale));
    // The outline in 1/64 pixel: at 1.5 pixels per unit a 5-unit outline is drawn 7.5 pixels wide.
    const long nOutline64 = std::lround(static_cast<float>(std::max(0, options.nOutline)) * fScale * 64.0f);
    const float fOutline = static_cast<float>(nOutline64) / 64.0f;
    // Whole pixels for the glyph offset and the .fnt header, while the stroker below gets the
    // exact width: 7.5 is stored as 8.
    m_nOutline = static_cast<int>(std::lround(fOutline));
    m_nSpacing = std::max(0, options.nSpacing);
    const int nShadow = static_cast<int>(std::lround(static_cast<float>(std::max(0, options.nShadow)) * fScale));
    // Kept unscaled, because they are added to design-size metrics and toPixels scales the sum
    // once.
    const int nDesignOutline = std::max(0, options.nOutline);
    const int nDesignShadow = std::max(0, options.nShadow);
    // Metrics (advances, kerning, line height, base) are taken at the design size, in whole units as a bake at
    // one pixel per unit has them, and then scaled: the glyphs are drawn from the larger size, but a label stays
    // as wide in units as it was, within the rounding of each glyph to whole pixels. FreeType's hinted advances at
    // the larger size would add up to several units over a line. Halves round to even so the rounding does not
    // lean one way.
    const auto toPixels = [fScale](int nUnits)
    { return static_cast<int>(std::nearbyint(static_cast<float>(nUnits) * fScale)); };

    // The limit applies to the scaled size: 300 at scale 2 is 600 and is refused.
    if (m_nPixelSize < 4 || m_nPixelSize > 512)
    {
        m_strError = "pixel size must be between 4 and 512";
        return false;
    }
    FreeTypeLibrary ft;
    if (!ft.lib)
    {
        m_strError = "FreeType did not initialise";
        return false;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(ft.lib, options.strFontFile.c_str(), 0, &face) != 0)
    {
        m_strError = options.strFontFile + ": not a font FreeType can open";
        return false;
    }
    std::unique_ptr<FT_FaceRec_, decltype(&FT_Done_Face)> faceGuard(face, &FT_Done_Face);
    // The face is at the design size from here until the metrics, advances and kerning have been
    // read; the switch to m_nPixelSize comes after them.
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(options.nPixelSize));
    // FreeType may give no family or style name, so both are tested for null. A plain "Book" or
    // "Regular" style is left out of the name.
    m_strFace =
        std::string(face->family_name ? face->family_name : "") +
        (face->style_name && std::string(face->style_name) != "Book" && std::string(face->style_name) != "Regular"
             ? std::string(" ") + face->style_name
             : std::string());

    FT_Stroker stroker = nullptr;
    if (nOutline64 > 0)
    {
        FT_Stroker_New(ft.lib, &stroker);
        // The stroker takes its radius in 1/64 pixel, the unit nOutline64 is already in. Without
        // an outline the stroker stays null and its guard does nothing.
        FT_Stroker_Set(stroker, static_cast<FT_Fixed>(nOutline64), FT_STROKER_LINECAP_ROUND,
                       FT_STROKER_LINEJOIN_ROUND, 0);
    }
    std::unique_ptr<FT_StrokerRec_, decltype(&FT_Stroker_Done)> strokerGuard(stroker, &FT_Stroker_Done);

    // The outline grows every glyph by its width on all sides; the line box and baseline grow with it.
    const int nAscender = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    // Adding 63 rounds up to whole units, so 784 / 64 = 12.25 counts as 13. With height 24,
    // outline 5, shadow 2 and scale 1.5 the line is (24 + 10 + 2) * 1.5 = 54 pixels.
    m_nLineHeight = toPixels(static_cast<int>((face->size->metrics.height + 63) >> 6) + 2 * nDesignOutline +
                             nDesignShadow);
    m_nBase = toPixels(nAscender + nDesignOutline);

    std::vector<uint32_t> vecChars = options.vecChars;
    // The space is always baked, whether or not it was asked for. Sorting and removing duplicates
    // gives one glyph per character, in code order.
    vecChars.push_back(' ');
    std::sort(vecChars.begin(), vecChars.end());
    vecChars.erase(std::unique(vecChars.begin(), vecChars.end()), vecChars.end());

    // Advances and kerning at the design size; the pen moves by the advance plus the outline.
    std::map<uint32_t, int> mapAdvance;
    std::map<std::pair<uint32_t, uint32_t>, int> mapKerning;
    for (uint32_t nCode : vecChars)
    {
        const FT_UInt nIndex = FT_Get_Char_Index(face, nCode);
        // Index 0 is the font's "missing" glyph; such characters are left out, except the space.
        // Adding 32 rounds to the nearest unit: 592 / 64 = 9.25 becomes 9, and with an outline of
        // 5 the advance is 14.
        if ((nIndex != 0 || nCode == ' ') && FT_Load_Glyph(face, nIndex, FT_LOAD_DEFAULT) == 0)
            mapAdvance[nCode] = static_cast<int>((face->glyph->advance.x + 32) >> 6) + nDesignOutline;
    }
    // Tries every ordered pair, since (a, b) and (b, a) can differ; the work grows with the square
    // of the number of characters.
    if (FT_HAS_KERNING(face))
        for (const auto& entryA : mapAdvance)
            for (const auto& entryB : mapAdvance)
            {
                const uint32_t a = entryA.first, b = entryB.first;
                FT_Vector v{};
                if (FT_Get_Kerning(face, FT_Get_Char_Index(face, a), FT_Get_Char_Index(face, b), FT_KERNING_DEFAULT,
                                   &v) == 0)
                {
                    // Rounds by size and then restores the sign, so both directions behave alike:
                    // 32 gives 1 and -32 gives -1. Adding 32 to the negative value directly would
                    // give 0.
                    const int nAmount = static_cast<int>(v.x >= 0 ? (v.x + 32) >> 6 : -((-v.x + 32) >> 6));
                    if (nAmount != 0) mapKerning[{a, b}] = nAmount;
                }
            }
    // From here on the face is at the drawing size. Advances or kerning read below this line would
    // be in the wrong unit.
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(m_nPixelSize));

    const Rgba fill = FromRgb(options.nFillRgb, 1.0f);
    const Rgba outline = FromRgb(options.nOutlineRgb, 1.0f);
    // The shadow has the outline's colour and its own alpha.
    const Rgba shadow = FromRgb(options.nOutlineRgb, static_cast<float>(options.nShadowAlpha) / 255.0f);

    std::vector<uint32_t> vecPresent;
    for (uint32_t nCode : vecChars)
    {
        const FT_UInt nIndex = FT_Get_Char_Index(face, nCode);
        if (nIndex == 0 && nCode != ' ')
        {
            std::fprintf(stderr, "pentavo-fontmaker: U+%04X is not in %s, skipped\n", nCode,
                         options.strFontFile.c_str());
            continue;
        }
        // A character skipped here does not reach vecPresent either, so no kerning pair can name a
        // glyph that isn't on the page.
        if (FT_Load_Glyph(face, nIndex, FT_LOAD_DEFAULT) != 0) continue;
        const auto itAdvance = mapAdvance.find(nCode);
        // Halves go to the even number: at scale 1.5, 9 units are 13.5 and become 14, while 11
        // units are 16.5 and become 16.
        const int nAdvance = toPixels(itAdvance != mapAdvance.end() ? itAdvance->second : 0);

        FT_Glyph glyph = nullptr;
        if (FT_Get_Glyph(face->glyph, &glyph) != 0) continue;
        FT_Glyph fillGlyph = nullptr;
        // Rendering replaces an outline with a bitmap, so the fill is made from a copy and the
        // untouched outline remains for the stroker.
        FT_Glyph_Copy(glyph, &fillGlyph);
        Mask fillMask, borderMask;
        // The last argument lets FreeType destroy the outline it replaces. On failure fillGlyph is
        // left as it was, so the single FT_Done_Glyph below is right in both cases.
        if (FT_Glyph_To_Bitmap(&fillGlyph, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0)
        {
            auto* pBmp = reinterpret_cast<FT_BitmapGlyph>(fillGlyph);
            fillMask = MaskFromBitmap(pBmp->bitmap, pBmp->left, pBmp->top);
        }
        FT_Done_Glyph(fillGlyph);
        // Only outlines can be stroked; a glyph that comes as a bitmap gets no border.
        if (stroker && glyph->format == FT_GLYPH_FORMAT_OUTLINE)
        {
            FT_Glyph borderGlyph = nullptr;
            FT_Glyph_Copy(glyph, &borderGlyph);
            // Asks for the outer border, which rendered gives the whole letter grown outward
            // rather than a hollow ring. The fill is laid over it later.
            if (FT_Glyph_StrokeBorder(&borderGlyph, stroker, 0, 1) == 0 &&
                FT_Glyph_To_Bitmap(&borderGlyph, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0)
            {
                auto* pBmp = reinterpret_cast<FT_BitmapGlyph>(borderGlyph);
                borderMask = MaskFromBitmap(pBmp->bitmap, pBmp->left, pBmp->top);
            }
            FT_Done_Glyph(borderGlyph);
        }
        FT_Done_Glyph(glyph);

        // The cell covers the fill, the border and the shadow (border shape, or fill without border, shifted).
        const Mask& shape = borderMask.nWidth > 0 ? borderMask : fillMask;
        int nLeft = 0, nTop = 0, nRight = 0, nBottom = 0; // y up: top > bottom
        bool bAny = false;
        const auto grow = [&](int l, int t, int w, int h)
        {
            if (w <= 0 || h <= 0) return;
            // The first box sets the bounds outright; merging it with the initial zeros would
            // stretch every cell to the pen's origin.
            if (!bAny)
            {
                nLeft = l, nTop = t, nRight = l + w, nBottom = t - h;
                bAny = true;
                return;
            }
            nLeft = std::min(nLeft, l), nTop = std::max(nTop, t);
            nRight = std::max(nRight, l + w), nBottom = std::min(nBottom, t - h);
        };
        grow(fillMask.nLeft, fillMask.nTop, fillMask.nWidth, fillMask.nHeight);
        grow(borderMask.nLeft, borderMask.nTop, borderMask.nWidth, borderMask.nHeight);
        // The shadow falls to the right and down, and since y points up here, down means a smaller
        // top.
        if (nShadow > 0) grow(shape.nLeft + nShadow, shape.nTop - nShadow, shape.nWidth, shape.nHeight);

        BakedGlyph baked;
        baked.nId = nCode;
        baked.nAdvanceX = nAdvance;
        // A glyph with nothing to draw, such as the space, skips the drawing but is still stored
        // for its advance.
        if (bAny)
        {
            baked.nWidth = nRight - nLeft;
            baked.nHeight = nTop - nBottom;
            // The outline starts m_nOutline left of the pen; shift so it sits on the pen like the plain glyph.
            baked.nOffsetX = nLeft + m_nOutline;
            // Distance from the top of the line down to the cell: with base 36 and a top 30 above
            // the baseline it is 6. It turns negative for a glyph that rises above the line.
            baked.nOffsetY = m_nBase - nTop;
            baked.vecRgba.assign(static_cast<size_t>(baked.nWidth) * static_cast<size_t>(baked.nHeight) * 4, 0);
            for (int y = 0; y < baked.nHeight; ++y)
            {
                const int nY = nTop - y; // y up, pixel row's top
                for (int x = 0; x < baked.nWidth; ++x)
                {
                    const int nX = nLeft + x;
                    Rgba px;
                    // Layers are laid from the bottom up: shadow, border, fill. A shadow pixel
                    // takes the shape's coverage from nShadow pixels to the left and above.
                    if (nShadow > 0)
                    {
                        const float a = shape.At(nX - nShadow - shape.nLeft, shape.nTop - (nY + nShadow)) / 255.0f;
                        px = Over({shadow.r, shadow.g, shadow.b, shadow.a * a}, px);
                    }
                    if (borderMask.nWidth > 0)
                    {
                        const float a = borderMask.At(nX - borderMask.nLeft, borderMask.nTop - nY) / 255.0f;
                        px = Over({outline.r, outline.g, outline.b, a}, px);
                    }
                    const float a = fillMask.At(nX - fillMask.nLeft, fillMask.nTop - nY) / 255.0f;
                    px = Over({fill.r, fill.g, fill.b, a}, px);
                    uint8_t* p = &baked.vecRgba[(static_cast<size_t>(y) * static_cast<size_t>(baked.nWidth) +
                                                 static_cast<size_t>(x)) *
                                                4];
                    // Fully transparent pixels carry the fill colour so linear filtering does not darken edges.
                    const Rgba out = px.a > 0.0f ? px : Rgba{fill.r, fill.g, fill.b, 0.0f};
                    // Adding 0.5 rounds to the nearest byte: 0.5 becomes 128.
                    p[0] = static_cast<uint8_t>(std::clamp(out.r, 0.0f, 1.0f) * 255.0f + 0.5f);
                    p[1] = static_cast<uint8_t>(std::clamp(out.g, 0.0f, 1.0f) * 255.0f + 0.5f);
                    p[2] = static_cast<uint8_t>(std::clamp(out.b, 0.0f, 1.0f) * 255.0f + 0.5f);
                    p[3] = static_cast<uint8_t>(std::clamp(out.a, 0.0f, 1.0f) * 255.0f + 0.5f);
                }
            }
        }
        m_vecGlyphs.push_back(std::move(baked));
        vecPresent.push_back(nCode);
    }

    // Only pairs of glyphs that made it onto the page, in the order of the page's glyphs.
    for (uint32_t a : vecPresent)
        for (uint32_t b : vecPresent)
            if (const auto it = mapKerning.find({a, b}); it != mapKerning.end())
                if (const int nAmount = toPixels(it->second); nAmount != 0) m_vecKernings.push_back({a, b, nAmount});
    return Pack(m_nSpacing, options.nMaxPageSize);
}

// Sets nX and nY of the glyphs and the page size. Only the index list is sorted, so m_vecGlyphs
// keeps its code order for the .fnt file, and the stable sort makes equal input give an equal
// layout.
bool FontBaker::Pack(int nSpacing, int nMaxPageSize)
{
    // Shelf packing, tallest first, into the smallest power-of-two page (width first, then height) that holds all.
    std::vector<size_t> vecOrder(m_vecGlyphs.size());
    for (size_t i = 0; i < vecOrder.size(); ++i)
        vecOrder[i] = i;
    std::stable_sort(vecOrder.begin(), vecOrder.end(),
                     [&](size_t a, size_t b) { return m_vecGlyphs[a].nHeight > m_vecGlyphs[b].nHeight; });
    for (int nW = 64; nW <= nMaxPageSize; nW *= 2)
    {
        // Each width starts again from the corner and overwrites the positions of the failed try
        // before it.
        int x = nSpacing, y = nSpacing, nShelf = 0;
        bool bFits = true;
        for (size_t i : vecOrder)
        {
            BakedGlyph& g = m_vecGlyphs[i];
            // The widest glyph needs spacing on both sides. This test also ensures that a glyph
            // moved to a new shelf fits there.
            if (g.nWidth + 2 * nSpacing > nW)
            {
                bFits = false;
                break;
            }
            // With spacing 1 on a page 64 wide, glyphs of 30x30 go to x = 1 and 32; the third
            // would end past 64 and opens a new shelf at y = 32.
            if (x + g.nWidth + nSpacing > nW)
            {
                x = nSpacing;
                y += nShelf + nSpacing;
                nShelf = 0;
            }
            g.nX = x;
            g.nY = y;
            x += g.nWidth + nSpacing;
            nShelf = std::max(nShelf, g.nHeight);
        }
        const int nUsedHeight = y + nShelf + nSpacing;
        if (!bFits) continue;
        // Rounds the height up to a power of two, at least 64: 300 used rows need 512.
        int nH = 64;
        while (nH < nUsedHeight)
            nH *= 2;
        if (nH > nMaxPageSize) continue;
        // A page may be at most twice as high as wide: 64x256 is passed over and width 128 is
        // tried.
        if (nH > nW * 2) // prefer a squarer page
            continue;
        m_nPageWidth = nW;
        m_nPageHeight = nH;
        return true;
    }
    m_strError = "the glyphs do not fit one page of " + std::to_string(nMaxPageSize) + " pixels";
    return false;
}

// Positions, sizes and offsets are in page pixels, after scaling. The glyphs follow in m_vecGlyphs
// order, and the kerning section is left out when there are no pairs.
std::string FontBaker::BuildFntText(const std::string& strPageFile) const
{
    std::ostringstream out;
    out << "info face=\"" << m_strFace << "\" size=" << m_nPixelSize
        << " bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 padding=0,0,0,0 spacing=" << m_nSpacing
        << "," << m_nSpacing << " outline=" << m_nOutline << "\n";
    out << "common lineHeight=" << m_nLineHeight << " base=" << m_nBase << " scaleW=" << m_nPageWidth
        << " scaleH=" << m_nPageHeight << " pages=1 packed=0\n";
    out << "page id=0 file=\"" << strPageFile << "\"\n";
    out << "chars count=" << m_vecGlyphs.size() << "\n";
    for (const BakedGlyph& g : m_vecGlyphs)
        out << "char id=" << g.nId << " x=" << g.nX << " y=" << g.nY << " width=" << g.nWidth << " height=" << g.nHeight
            << " xoffset=" << g.nOffsetX << " yoffset=" << g.nOffsetY << " xadvance=" << g.nAdvanceX
            << " page=0 chnl=15\n";
    if (!m_vecKernings.empty())
    {
        out << "kernings count=" << m_vecKernings.size() << "\n";
        for (const BakedKerning& k : m_vecKernings)
            out << "kerning first=" << k.nFirst << " second=" << k.nSecond << " amount=" << k.nAmount << "\n";
    }
    return out.str();
}

bool FontBaker::Write(const std::string& strFntPath) const
{
    std::string strBase = strFntPath;
    // "fonts/title.fnt" gives "fonts/title.png", and the page line names just "title.png", without
    // the folder. A path without the ending simply gets ".png" added.
    if (strBase.size() > 4 && strBase.compare(strBase.size() - 4, 4, ".fnt") == 0) strBase.resize(strBase.size() - 4);
    const std::string strPng = strBase + ".png";
    const size_t nSlash = strPng.find_last_of('/');
    const std::string strPageFile = nSlash == std::string::npos ? strPng : strPng.substr(nSlash + 1);

    std::vector<uint8_t> vecPage(static_cast<size_t>(m_nPageWidth) * static_cast<size_t>(m_nPageHeight) * 4, 0);
    // Empty page pixels are white with no alpha, like the glyph borders, so filtering never pulls in black.
    for (size_t i = 0; i < vecPage.size(); i += 4)
        vecPage[i] = vecPage[i + 1] = vecPage[i + 2] = 255;
    // Copies each cell row by row to the place Pack chose. The copy does no bounds check and
    // relies on Pack having kept every cell inside the page.
    for (const BakedGlyph& g : m_vecGlyphs)
        for (int y = 0; y < g.nHeight; ++y)
            std::copy_n(&g.vecRgba[static_cast<size_t>(y * g.nWidth) * 4], static_cast<size_t>(g.nWidth) * 4,
                        &vecPage[(static_cast<size_t>(g.nY + y) * static_cast<size_t>(m_nPageWidth) +
                                  static_cast<size_t>(g.nX)) *
                                 4]);

    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(strFntPath).parent_path();
    // An error here is not reported by itself; writing the PNG below then fails and gives the
    // message.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(m_nPageWidth);
    image.height = static_cast<png_uint_32>(m_nPageHeight);
    image.format = PNG_FORMAT_RGBA;
    // A row stride of 0 tells libpng that rows follow each other without padding.
    if (!png_image_write_to_file(&image, strPng.c_str(), 0, vecPage.data(), 0, nullptr))
    {
        std::fprintf(stderr, "pentavo-fontmaker: cannot write %s: %s\n", strPng.c_str(), image.message);
        return false;
    }
    // Written after the image, so a failed PNG leaves an existing .fnt untouched.
    std::ofstream fnt(strFntPath, std::ios::binary | std::ios::trunc);
    fnt << BuildFntText(strPageFile);
    if (!fnt.good())
    {
        std::fprintf(stderr, "pentavo-fontmaker: cannot write %s\n", strFntPath.c_str());
        return false;
    }
    return true;
}
