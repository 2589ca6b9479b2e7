#pragma once
// Renders the glyphs of a TrueType font at one pixel size with FreeType, packs them onto one page picture and
// describes them in the AngelCode BMFont text format, the format the engine's bitmap labels read.
//
// Glyphs are white by default so a label's colour tints them; an optional outline (and drop shadow) is baked in
// with its own colour and stays dark under any tint. The output is a pure function of the inputs, so builds are
// reproducible.

#include <cstdint>
#include <string>
#include <vector>

struct FontBakeOptions
{
    std::string strFontFile;        // .ttf / .otf
    int nPixelSize = 32;            // FreeType pixel size (em height)
    std::vector<uint32_t> vecChars; // code points; space is always added
    int nOutline = 0;               // outline width in pixels, 0 = none
    uint32_t nFillRgb = 0xFFFFFF;
    uint32_t nOutlineRgb = 0x000000;
    int nShadow = 0; // drop shadow offset (right and down) in pixels, 0 = none
    uint8_t nShadowAlpha = 140;
    int nSpacing = 2; // empty pixels between glyphs on the page
    int nMaxPageSize = 2048;
    // Pixels per design unit of the page: size, outline and shadow above are design units and are baked this many
    // times larger (the outline keeps its fraction; FreeType strokes in 1/64 pixel). Spacing stays pixels.
    float fScale = 1.0f;
};

struct BakedGlyph
{
    uint32_t nId = 0;
    int nX = 0, nY = 0, nWidth = 0, nHeight = 0;
    int nOffsetX = 0, nOffsetY = 0, nAdvanceX = 0;
    std::vector<uint8_t> vecRgba; // nWidth * nHeight * 4
};

struct BakedKerning
{
    uint32_t nFirst = 0, nSecond = 0;
    int nAmount = 0;
};

class FontBaker
{
public:
    // False with a message in GetError() when the font cannot be opened or the glyphs do not fit one page.
    bool Bake(const FontBakeOptions& options);

    // NAME.fnt and NAME.png side by side; strFntPath ends in ".fnt".
    bool Write(const std::string& strFntPath) const;

    const std::string& GetError() const { return m_strError; }
    const std::vector<BakedGlyph>& GetGlyphs() const { return m_vecGlyphs; }
    const std::vector<BakedKerning>& GetKernings() const { return m_vecKernings; }
    int GetLineHeight() const { return m_nLineHeight; }
    int GetBase() const { return m_nBase; }
    int GetPageWidth() const { return m_nPageWidth; }
    int GetPageHeight() const { return m_nPageHeight; }

    // Decodes UTF-8 text into code points (malformed bytes are dropped).
    static std::vector<uint32_t> DecodeUtf8(const std::string& strText);

private:
    bool Pack(int nSpacing, int nMaxPageSize);
    std::string BuildFntText(const std::string& strPageFile) const;

    std::string m_strError;
    std::string m_strFace;
    int m_nPixelSize = 0;
    int m_nOutline = 0;
    int m_nSpacing = 0;
    int m_nLineHeight = 0;
    int m_nBase = 0;
    int m_nPageWidth = 0;
    int m_nPageHeight = 0;
    std::vector<BakedGlyph> m_vecGlyphs;
    std::vector<BakedKerning> m_vecKernings;
};
