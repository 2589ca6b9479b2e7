/*
 * Draws a folder of pictures as a grid of captioned thumbnails and saves the grid as one PNG.
 * ContactSheet::Write gathers and sorts the names, decodes each picture through PictureFile, sizes
 * the canvas from the number that decoded, then fills it cell by cell. Thumbnails and text both
 * reach the pixels through Canvas::Blend, which clips at the borders, so the drawing code above it
 * does no bounds checks. The caption font has to be opened before text is measured or drawn. A
 * picture that can't be read is reported on stderr and left out; it does not fail the sheet.
 */
#include "tools/assetbuilder/ContactSheet.h"

#include "engine/render/Image.h"
#include "engine/render/PngWriter.h"
#include "tools/assetbuilder/PictureFile.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace
{
constexpr int kColumns = 7;
constexpr int kCellWidth = 240;
constexpr int kThumbWidth = 224;
constexpr int kThumbHeight = 176;
constexpr int kCaptionHeight = 52;
// 176 + 52 + 12 = 240, the same as kCellWidth, so cells are square. The caption lines are placed
// by kFontPixels; a larger font needs a larger kCaptionHeight.
constexpr int kCellHeight = kThumbHeight + kCaptionHeight + 12;
constexpr int kFontPixels = 13;
// Small pictures grow to at most twice their size: 32x32 is drawn as 64x64, not stretched to fill
// the box.
constexpr float kMaxUpscale = 2.0f;

// Rows run top to bottom without padding, four bytes a pixel. vecRgba must already hold nWidth *
// nHeight * 4 bytes when Blend is called.
struct Canvas
{
    int nWidth = 0;
    int nHeight = 0;
    std::vector<uint8_t> vecRgba;

    // Integer mix of the colour over what is there; 127 rounds the division. 200 at alpha 128 over
    // 100 gives (25600 + 12700 + 127) / 255 = 150. nAlpha must stay within 0..255, because 255 -
    // nAlpha is unsigned and would wrap.
    void Blend(int x, int y, uint8_t r, uint8_t g, uint8_t b, unsigned nAlpha)
    {
        if (x < 0 || y < 0 || x >= nWidth || y >= nHeight || nAlpha == 0) return;
        uint8_t* p = &vecRgba[(static_cast<size_t>(y) * static_cast<size_t>(nWidth) + static_cast<size_t>(x)) * 4];
        p[0] = static_cast<uint8_t>((r * nAlpha + p[0] * (255 - nAlpha) + 127) / 255);
        p[1] = static_cast<uint8_t>((g * nAlpha + p[1] * (255 - nAlpha) + 127) / 255);
        p[2] = static_cast<uint8_t>((b * nAlpha + p[2] * (255 - nAlpha) + 127) / 255);
        p[3] = 255;
    }
};

// Bilinear sample of the picture at (fx, fy) in its pixels.
void Sample(const Image& image, float fx, float fy, float (&aOut)[4])
{
    const int nW = image.GetWidth();
    const int nH = image.GetHeight();
    // Pixel centres lie at n + 0.5, so the half is taken off first: fx = 2.0 becomes 1.5, an equal
    // mix of columns 1 and 2. Clamping repeats the edge pixels outward. The picture must be at
    // least 1x1.
    fx = std::clamp(fx - 0.5f, 0.0f, static_cast<float>(nW - 1));
    fy = std::clamp(fy - 0.5f, 0.0f, static_cast<float>(nH - 1));
    const int x0 = static_cast<int>(fx);
    const int y0 = static_cast<int>(fy);
    // In the last column or row both neighbours are the same pixel, so nothing past the picture is
    // read.
    const int x1 = std::min(x0 + 1, nW - 1);
    const int y1 = std::min(y0 + 1, nH - 1);
    const float tx = fx - static_cast<float>(x0);
    const float ty = fy - static_cast<float>(y0);
    const std::vector<uint8_t>& px = image.GetPixels();
    auto at = [&](int x, int y, int k)
    {
        return static_cast<float>(px[(static_cast<size_t>(y) * static_cast<size_t>(nW) + static_cast<size_t>(x)) * 4 +
                                     static_cast<size_t>(k)]);
    };
    for (int k = 0; k < 4; ++k)
    {
        const float top = at(x0, y0, k) * (1 - tx) + at(x1, y0, k) * tx;
        const float bottom = at(x0, y1, k) * (1 - tx) + at(x1, y1, k) * tx;
        aOut[k] = top * (1 - ty) + bottom * ty;
    }
}

// The picture fitted into the thumbnail box at (nLeft, nTop), over a checkerboard that shows transparency.
void DrawThumb(Canvas& canvas, const Image& image, int nLeft, int nTop)
{
    for (int y = 0; y < kThumbHeight; ++y)
        for (int x = 0; x < kThumbWidth; ++x)
        {
            // Squares of 8 pixels, 28 across and 22 down, drawn opaque over the whole box, so a
            // picture smaller than the box is framed by them.
            const uint8_t v = ((x / 8 + y / 8) % 2) ? 200 : 232;
            canvas.Blend(nLeft + x, nTop + y, v, v, v, 255);
        }
    // The tightest of the three limits wins. A 1000x500 picture gets min(0.224, 0.352, 2) = 0.224
    // and is drawn 224x112, centred 32 pixels below the top of the box.
    const float fScale =
        std::min({static_cast<float>(kThumbWidth) / static_cast<float>(image.GetWidth()),
                  static_cast<float>(kThumbHeight) / static_cast<float>(image.GetHeight()), kMaxUpscale});
    // At least one pixel each way: 2000x2 at scale 0.112 would round to a height of 0 and
    // disappear.
    const int nW = std::max(1, static_cast<int>(std::lround(static_cast<float>(image.GetWidth()) * fScale)));
    const int nH = std::max(1, static_cast<int>(std::lround(static_cast<float>(image.GetHeight()) * fScale)));
    const int nX0 = nLeft + (kThumbWidth - nW) / 2;
    const int nY0 = nTop + (kThumbHeight - nH) / 2;
    // Shrinking a lot: average several samples per pixel so thin lines do not vanish.
    const int nTaps = fScale < 0.5f ? 3 : 1;
    for (int y = 0; y < nH; ++y)
        for (int x = 0; x < nW; ++x)
        {
            float aSum[4] = {0, 0, 0, 0};
            for (int sy = 0; sy < nTaps; ++sy)
                for (int sx = 0; sx < nTaps; ++sx)
                {
                    float a[4];
                    // Sample points are spread evenly inside the target pixel, then divided by the
                    // scale to get picture coordinates. At scale 0.25 with three taps, pixel 0
                    // reads at 0.67, 2 and 3.33; with one tap it reads at the pixel's centre.
                    Sample(image, (static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / nTaps) / fScale,
                           (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / nTaps) / fScale, a);
                    for (int k = 0; k < 4; ++k)
                        aSum[k] += a[k];
                }
            const float fTaps = static_cast<float>(nTaps * nTaps);
            canvas.Blend(nX0 + x, nY0 + y, static_cast<uint8_t>(aSum[0] / fTaps), static_cast<uint8_t>(aSum[1] / fTaps),
                         static_cast<uint8_t>(aSum[2] / fTaps), static_cast<unsigned>(aSum[3] / fTaps));
        }
}

// Owns the FreeType library and one face. Measure and Draw both load glyphs into that face's
// single slot, so each glyph has to be used before the next one is loaded, and Open must have
// succeeded first.
class CaptionWriter
{
public:
    // A failed step leaves whatever was already created in the members, and the destructor
    // releases it.
    bool Open(const std::string& strFontFile, std::string& strError)
    {
        if (FT_Init_FreeType(&m_library) != 0)
        {
            strError = "FreeType does not start";
            return false;
        }
        if (FT_New_Face(m_library, strFontFile.c_str(), 0, &m_face) != 0)
        {
            strError = "cannot open the caption font " + strFontFile;
            return false;
        }
        // Width 0 means "same as the height".
        FT_Set_Pixel_Sizes(m_face, 0, kFontPixels);
        return true;
    }
    ~CaptionWriter()
    {
        // The face goes first: FT_Done_FreeType also destroys the faces still open in the library,
        // so the other order would release the face twice.
        if (m_face) FT_Done_Face(m_face);
        if (m_library) FT_Done_FreeType(m_library);
    }

    // Sums whole-pixel advances. FreeType gives them in 1/64 pixel, so 475 >> 6 counts as 7. Each
    // byte is looked up as one character code, and characters that fail to load add nothing, just
    // as Draw skips them.
    int Measure(const std::string& strText)
    {
        int nPen = 0;
        for (unsigned char c : strText)
            if (FT_Load_Char(m_face, c, FT_LOAD_DEFAULT) == 0) nPen += static_cast<int>(m_face->glyph->advance.x >> 6);
        return nPen;
    }

    // One line at (nX, nBaseline), clipped to nMaxWidth.
    void Draw(Canvas& canvas, const std::string& strText, int nX, int nBaseline, int nMaxWidth, uint8_t r, uint8_t g,
              uint8_t b)
    {
        int nPen = nX;
        for (unsigned char c : strText)
        {
            // FT_LOAD_RENDER is the default loading plus rendering, so the advances agree with
            // those Measure adds up.
            if (FT_Load_Char(m_face, c, FT_LOAD_RENDER) != 0) continue;
            const FT_GlyphSlot glyph = m_face->glyph;
            // Stops before the first glyph whose advance would cross the limit, so no character is
            // cut in half.
            if (nPen + static_cast<int>(glyph->advance.x >> 6) > nX + nMaxWidth) break;
            const FT_Bitmap& bitmap = glyph->bitmap;
            // bitmap_top counts upward from the baseline while canvas rows count downward, hence
            // the subtraction. The coverage byte serves directly as alpha; rows are stepped by
            // pitch because they may be padded beyond width.
            for (unsigned row = 0; row < bitmap.rows; ++row)
                for (unsigned col = 0; col < bitmap.width; ++col)
                    canvas.Blend(nPen + glyph->bitmap_left + static_cast<int>(col),
                                 nBaseline - glyph->bitmap_top + static_cast<int>(row), r, g, b,
                                 bitmap.buffer[row * static_cast<unsigned>(bitmap.pitch) + col]);
            nPen += static_cast<int>(glyph->advance.x >> 6);
        }
    }

    // The name on up to two lines, broken after a '/' when it does not fit on one.
    void DrawName(Canvas& canvas, const std::string& strName, int nX, int nTop, int nWidth, uint8_t r, uint8_t g,
                  uint8_t b)
    {
        if (Measure(strName) <= nWidth)
        {
            Draw(canvas, strName, nX, nTop + kFontPixels, nWidth, r, g, b);
            return;
        }
        size_t nBreak = strName.rfind('/');
        // Moves the break back one '/' at a time until the first part fits: "ui/buttons/play.png"
        // tries "ui/buttons/", then "ui/". The test for 0 keeps nBreak - 1 from wrapping.
        while (nBreak != std::string::npos && nBreak > 0 && Measure(strName.substr(0, nBreak + 1)) > nWidth)
            nBreak = strName.rfind('/', nBreak - 1);
        // With no usable '/', the name is split near its middle by bytes. Whatever is still too
        // long for its line is cut by Draw.
        if (nBreak == std::string::npos || nBreak == 0) nBreak = strName.size() / 2;
        Draw(canvas, strName.substr(0, nBreak + 1), nX, nTop + kFontPixels, nWidth, r, g, b);
        Draw(canvas, strName.substr(nBreak + 1), nX, nTop + 2 * kFontPixels + 2, nWidth, r, g, b);
    }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

struct Entry
{
    std::string strName;
    Image image;
    bool bScrambled = false;
};
} // namespace

bool ContactSheet::Write(const std::string& strResRoot, const std::string& strFontFile, const std::string& strOutPng,
                         std::string& strError)
{
    namespace fs = std::filesystem;
    const fs::path base = fs::path(strResRoot) / "res";
    std::error_code ec;
    // With the error_code overload a missing folder yields false instead of an exception.
    if (!fs::is_directory(base, ec))
    {
        strError = base.string() + " is not a folder";
        return false;
    }
    std::vector<std::string> vecNames;
    for (const auto& item : fs::recursive_directory_iterator(base, ec))
    {
        if (!item.is_regular_file()) continue;
        const std::string strExt = item.path().extension().string();
        if (strExt == ".png" || strExt == ".jpg") vecNames.push_back(fs::relative(item.path(), base).string());
    }
    // Directory iteration has no fixed order; sorting gives the same sheet for the same files and
    // keeps a folder's pictures close together.
    std::sort(vecNames.begin(), vecNames.end());
    if (vecNames.empty())
    {
        strError = "no pictures below " + base.string();
        return false;
    }

    std::vector<Entry> vecEntries;
    for (const std::string& strName : vecNames)
    {
        std::vector<uint8_t> vecData;
        Entry entry;
        entry.strName = strName;
        std::string strWhy;
        if (!PictureFile::ReadBytes((base / strName).string(), vecData, strWhy) ||
            !PictureFile::Decode(vecData, entry.image, entry.bScrambled, strWhy))
        {
            std::fprintf(stderr, "pentavo-assets: %s: %s\n", strName.c_str(), strWhy.c_str());
            continue;
        }
        vecEntries.push_back(std::move(entry));
    }

    CaptionWriter captions;
    if (!captions.Open(strFontFile, strError)) return false;

    Canvas canvas;
    // Rounds up: 15 pictures give (15 + 6) / 7 = 3 rows. Failed pictures are not in vecEntries and
    // leave no gaps.
    const int nRows = (static_cast<int>(vecEntries.size()) + kColumns - 1) / kColumns;
    canvas.nWidth = kColumns * kCellWidth;
    canvas.nHeight = nRows * kCellHeight + 8;
    // 255 in all four channels starts the sheet as opaque white.
    canvas.vecRgba.assign(static_cast<size_t>(canvas.nWidth) * static_cast<size_t>(canvas.nHeight) * 4, 255);
    for (size_t i = 0; i < vecEntries.size(); ++i)
    {
        const Entry& entry = vecEntries[i];
        // Centres the thumbnail in its cell with 8 pixels on each side. Entry 9 falls in column 2,
        // row 1, so its box starts at (488, 248).
        const int nLeft = static_cast<int>(i % kColumns) * kCellWidth + (kCellWidth - kThumbWidth) / 2;
        const int nTop = static_cast<int>(i / kColumns) * kCellHeight + 8;
        DrawThumb(canvas, entry.image, nLeft, nTop);
        const std::string strSize = std::to_string(entry.image.GetWidth()) + "x" +
                                    std::to_string(entry.image.GetHeight()) +
                                    (entry.bScrambled ? "  scrambled" : "  plain");
        // Plain pictures in blue: only particle textures and font pages should ever be plain.
        const uint8_t nBlue = entry.bScrambled ? 40 : 200;
        captions.DrawName(canvas, entry.strName, nLeft, nTop + kThumbHeight + 2, kThumbWidth, 20, 20, 30);
        // The baseline is 45 pixels below the thumbnail. DrawName's second line sits at 30, so the
        // size line stays clear of a name broken in two.
        captions.Draw(canvas, strSize, nLeft, nTop + kThumbHeight + 3 * kFontPixels + 6, kThumbWidth, 90, 90, nBlue);
    }

    std::vector<uint8_t> vecPng;
    if (!PngWriter::Encode(canvas.vecRgba.data(), canvas.nWidth, canvas.nHeight, vecPng))
    {
        strError = "the sheet could not be encoded";
        return false;
    }
    if (!PictureFile::WriteBytes(strOutPng, vecPng, strError)) return false;
    std::printf("pentavo-assets: %zu pictures on %s\n", vecEntries.size(), strOutPng.c_str());
    return true;
}
