#pragma once
// A bitmap font in the AngelCode BMFont text format (.fnt): glyph rectangles on one or more page pictures,
// per-glyph offsets and advances, the line height and kerning pairs.
//
// Fonts are found through FileUtils and cached by full path for the life of the process (labels share them);
// page pictures are named relative to the .fnt file and come from the TextureCache, so a page that was preloaded
// is found there.
//
// Text layout is a pure function of the font (TextLayout), so its metrics can be checked without any picture.
//
// The file's numbers are page pixels. A font baked for denser screens has pages with a content scale above 1
// (pixels per design unit, see Texture); Load takes the scale of the first page, and the layout divides every
// metric by it, so a label is as many units wide whatever density its font was baked at.

#include "engine/core/Math.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class Texture;

enum eTextAlign : uint8_t
{
    eTextAlignLeft = 0,
    eTextAlignCenter = 1,
    eTextAlignRight = 2,
};

// One "char" line of the file. Coordinates are pixels on the page, y down as in the file.
struct BitmapGlyph
{
    uint32_t nId = 0;
    int nX = 0;
    int nY = 0;
    int nWidth = 0;
    int nHeight = 0;
    int nOffsetX = 0;
    int nOffsetY = 0;
    int nAdvanceX = 0;
    int nPage = 0;
};

// A glyph placed in label space (origin bottom-left of the text block, y up).
struct PlacedGlyph
{
    const BitmapGlyph* pGlyph = nullptr;
    Rect rcQuad;   // where the glyph's picture goes
    int nLine = 0; // 0 = first (top) line
};

struct TextLayout
{
    std::vector<PlacedGlyph> vecGlyphs;
    std::vector<float> vecLineWidths;
    Size szText; // widest line x (line count * line height)
};

class BitmapFont
{
public:
    // Parses the text format. strName names the file in log lines. A file without a usable "common" line or
    // without any glyph gives one log line and nullptr; single bad "char" or "kerning" lines are skipped.
    static std::unique_ptr<BitmapFont> Parse(const std::string& strText, const std::string& strName);

    // Through FileUtils and the font cache. Missing or unparsable: one log line naming the file, nullptr.
    static std::shared_ptr<const BitmapFont> Load(const std::string& strPath);
    // Forgets cached fonts (tests; labels keep the fonts they hold alive).
    static void PurgeCache();

    const BitmapGlyph* FindGlyph(uint32_t nCodePoint) const;
    int GetKerning(uint32_t nFirst, uint32_t nSecond) const;

    // In page pixels, as in the file.
    int GetLineHeight() const { return m_nLineHeight; }
    int GetBase() const { return m_nBase; }
    // Page pixels per design unit (1 unless the pages say otherwise). Anything not finite or not above zero
    // means 1.
    void SetContentScale(float fPixelsPerUnit);
    float GetContentScale() const { return m_fContentScale; }
    // The line height in design units: what a label's lines advance by.
    float GetLineHeightInUnits() const { return static_cast<float>(m_nLineHeight) / m_fContentScale; }
    int GetSize() const { return m_nSize; }
    int GetPageWidth() const { return m_nScaleW; }
    int GetPageHeight() const { return m_nScaleH; }
    size_t GetGlyphCount() const { return m_mapGlyphs.size(); }
    const std::string& GetFace() const { return m_strFace; }

    // Page file names as written in the file, and as names FileUtils can find (joined to the .fnt's folder).
    const std::vector<std::string>& GetPageFiles() const { return m_vecPageFiles; }
    std::string GetPagePath(int nPage) const;
    // The page picture through the TextureCache; nullptr (one log line on first failure) when it is missing.
    Texture* GetPageTexture(int nPage) const;

    // Lays out UTF-8 text, in design units: '\n' starts a new line, kerning applies between neighbours, lines are aligned against
    // the widest one. Characters the font lacks use '?' when the font has it, else they are skipped.
    TextLayout LayOutText(const std::string& strUtf8, eTextAlign eAlign) const;

    // Decodes UTF-8; malformed bytes become U+FFFD.
    static std::vector<uint32_t> DecodeUtf8(const std::string& strUtf8);

private:
    std::string m_strName;      // as given to Parse / Load (for log lines)
    std::string m_strDirectory; // the .fnt's folder as a name prefix ("fonts/"), may be empty
    std::string m_strFace;
    int m_nSize = 0;
    int m_nLineHeight = 0;
    int m_nBase = 0;
    int m_nScaleW = 0;
    int m_nScaleH = 0;
    float m_fContentScale = 1.0f;
    std::vector<std::string> m_vecPageFiles;
    std::unordered_map<uint32_t, BitmapGlyph> m_mapGlyphs;
    std::map<uint64_t, int> m_mapKerning; // (first << 32 | second) -> amount
    mutable std::vector<Texture*> m_vecPageTextures;
    mutable std::vector<bool> m_vecPageTried;
};
