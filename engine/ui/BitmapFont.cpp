/*
 * Turns the text of a font description into glyph, kerning and page tables, and uses them to place
 * the characters of a string. Load resolves the name, looks in a process-wide cache and, on a
 * miss, has Parse build the font, takes the content scale from page 0 and only then shares the
 * font as const. LayOutText decodes the string, walks a pen over the glyphs line by line, and in a
 * second pass aligns the lines and flips y upwards. Page pictures are fetched on first request and
 * remembered in mutable tables, so GetPageTexture can be called on a shared font.
 */
#include "engine/ui/BitmapFont.h"

#include "engine/core/Log.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "engine/store/FileUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace
{
constexpr const char* kTag = "font";
// Far above anything a font maker writes; keeps a hostile file from making us allocate or loop without bound.
constexpr int kMaxPages = 64;
// Bounds coordinates to below 65536, so a sum such as x + width stays far from the limits of int.
constexpr int kMaxCoordinate = 1 << 16;

// Holds views into the line being parsed, so it must not outlive the text handed to Parse. Pairs
// keep their order in the line, and Find takes the first of duplicate keys.
struct Attributes
{
    std::string_view svTag;
    std::vector<std::pair<std::string_view, std::string_view>> vecPairs;

    std::string_view Find(std::string_view svKey) const
    {
        for (const auto& [k, v] : vecPairs)
            if (k == svKey) return v;
        return {};
    }
    // Tells a missing key from one with an empty value; Find gives an empty view for both.
    bool Has(std::string_view svKey) const
    {
        for (const auto& kv : vecPairs)
            if (kv.first == svKey) return true;
        return false;
    }
};

bool IsSpace(char c)
{
    // '\r' counts as a blank, so in a file with CRLF line ends it does not stick to the last value
    // of a line.
    return c == ' ' || c == '\t' || c == '\r';
}

// "tag key=value key="quoted value" ..." ; a value runs to the next blank unless quoted.
Attributes SplitLine(std::string_view svLine)
{
    Attributes attr;
    size_t i = 0;
    while (i < svLine.size() && IsSpace(svLine[i]))
        ++i;
    size_t nStart = i;
    while (i < svLine.size() && !IsSpace(svLine[i]))
        ++i;
    attr.svTag = svLine.substr(nStart, i - nStart);
    while (i < svLine.size())
    {
        while (i < svLine.size() && IsSpace(svLine[i]))
            ++i;
        if (i >= svLine.size()) break;
        size_t nKey = i;
        while (i < svLine.size() && svLine[i] != '=' && !IsSpace(svLine[i]))
            ++i;
        std::string_view svKey = svLine.substr(nKey, i - nKey);
        std::string_view svValue;
        // A key without '=' keeps an empty value. In face="Open Sans" the quotes let the value
        // contain a blank, and they are not part of it.
        if (i < svLine.size() && svLine[i] == '=')
        {
            ++i;
            if (i < svLine.size() && svLine[i] == '"')
            {
                ++i;
                size_t nValue = i;
                // A quote that is never closed takes the rest of the line as the value.
                while (i < svLine.size() && svLine[i] != '"')
                    ++i;
                svValue = svLine.substr(nValue, i - nValue);
                if (i < svLine.size()) ++i; // closing quote
            }
            else
            {
                size_t nValue = i;
                while (i < svLine.size() && !IsSpace(svLine[i]))
                    ++i;
                svValue = svLine.substr(nValue, i - nValue);
            }
        }
        // A stray "=5" has an empty key and is dropped; the scan has already moved past it, so the
        // loop still advances.
        if (!svKey.empty()) attr.vecPairs.emplace_back(svKey, svValue);
    }
    return attr;
}

bool ParseInt(std::string_view sv, int& nOut)
{
    if (sv.empty()) return false;
    // "padding=1,1,1,1" style values: the first number is all anyone needs.
    const char* pBegin = sv.data();
    const char* pEnd = sv.data() + sv.size();
    // "12" and "12,4" both give 12, while "12px" fails. When no number is found or it does not fit
    // an int, from_chars leaves nOut alone, so a caller that ignores the result keeps its default
    // for a missing key.
    auto [ptr, ec] = std::from_chars(pBegin, pEnd, nOut);
    return ec == std::errc() && (ptr == pEnd || *ptr == ',');
}

// Stricter than ParseInt: the whole value must be digits, so a minus sign or a trailing comma
// fails. Used for character ids.
bool ParseUInt32(std::string_view sv, uint32_t& nOut)
{
    if (sv.empty()) return false;
    auto [ptr, ec] = std::from_chars(sv.data(), sv.data() + sv.size(), nOut);
    return ec == std::errc() && ptr == sv.data() + sv.size();
}

uint64_t KerningKey(uint32_t nFirst, uint32_t nSecond)
{
    // The cast must come before the shift, as shifting a 32-bit value by 32 is undefined. The
    // order of the pair counts: (65, 86) and (86, 65) are different keys.
    return (static_cast<uint64_t>(nFirst) << 32) | nSecond;
}

// Built on first use. References to a map entry stay valid while other fonts are added, which Load
// relies on.
std::map<std::string, std::shared_ptr<const BitmapFont>>& FontCache()
{
    static std::map<std::string, std::shared_ptr<const BitmapFont>> s_mapFonts;
    return s_mapFonts;
}
} // namespace

// Makes one pass over the lines and sends each to a branch by its tag; lines with other tags are
// ignored. The fatal checks return nullptr and drop the half-built font, while bad char and
// kerning lines are only counted and reported in one warning at the end.
std::unique_ptr<BitmapFont> BitmapFont::Parse(const std::string& strText, const std::string& strName)
{
    auto pFont = std::make_unique<BitmapFont>();
    pFont->m_strName = strName;
    const size_t nSlash = strName.find_last_of('/');
    // "fonts/title.fnt" gives "fonts/"; a name without a slash leaves the prefix empty.
    if (nSlash != std::string::npos) pFont->m_strDirectory = strName.substr(0, nSlash + 1);

    bool bCommon = false;
    int nDeclaredPages = 1;
    int nBadChars = 0;
    int nBadKernings = 0;
    std::string_view svText(strText);
    size_t nPos = 0;
    // nPos passes the size after the last line, which ends the loop. Text that ends in '\n' yields
    // one more empty line, which matches no tag.
    while (nPos <= svText.size())
    {
        size_t nEnd = svText.find('\n', nPos);
        if (nEnd == std::string_view::npos) nEnd = svText.size();
        const Attributes attr = SplitLine(svText.substr(nPos, nEnd - nPos));
        nPos = nEnd + 1;

        if (attr.svTag == "info")
        {
            pFont->m_strFace = std::string(attr.Find("face"));
            int n = 0;
            // A negative size is stored as its magnitude, so -32 becomes 32; a magnitude of 65536
            // or more becomes 0.
            if (ParseInt(attr.Find("size"), n)) pFont->m_nSize = std::abs(n) < kMaxCoordinate ? std::abs(n) : 0;
        }
        else if (attr.svTag == "common")
        {
            int nLine = 0, nBase = 0, nW = 0, nH = 0, nPages = 1;
            if (!ParseInt(attr.Find("lineHeight"), nLine) || nLine <= 0 || nLine >= kMaxCoordinate)
            {
                LOG_ERROR(kTag, "%s: the common line has no usable lineHeight", strName.c_str());
                return nullptr;
            }
            // These three are optional: a missing value stays 0. A page width or height of 0 turns
            // off the bounds check for glyphs below.
            ParseInt(attr.Find("base"), nBase);
            ParseInt(attr.Find("scaleW"), nW);
            ParseInt(attr.Find("scaleH"), nH);
            // A missing page count means 1, but one that is present and unreadable or outside
            // 0..64 rejects the file.
            if (attr.Has("pages") && (!ParseInt(attr.Find("pages"), nPages) || nPages < 0 || nPages > kMaxPages))
            {
                LOG_ERROR(kTag, "%s: page count out of range", strName.c_str());
                return nullptr;
            }
            pFont->m_nLineHeight = nLine;
            pFont->m_nBase = std::clamp(nBase, 0, kMaxCoordinate);
            pFont->m_nScaleW = std::clamp(nW, 0, kMaxCoordinate);
            pFont->m_nScaleH = std::clamp(nH, 0, kMaxCoordinate);
            nDeclaredPages = nPages;
            bCommon = true;
        }
        else if (attr.svTag == "page")
        {
            int nId = -1;
            if (!ParseInt(attr.Find("id"), nId) || nId < 0 || nId >= kMaxPages)
            {
                LOG_WARN(kTag, "%s: page line with a bad id skipped", strName.c_str());
                continue;
            }
            // Pages may come in any order. If id 2 comes first, the table grows to three entries,
            // and 0 and 1 stay empty until their lines arrive.
            if (static_cast<int>(pFont->m_vecPageFiles.size()) <= nId)
                pFont->m_vecPageFiles.resize(static_cast<size_t>(nId) + 1);
            pFont->m_vecPageFiles[static_cast<size_t>(nId)] = std::string(attr.Find("file"));
        }
        else if (attr.svTag == "char")
        {
            BitmapGlyph g;
            // These six values are required. The offsets and the page that follow are optional and
            // keep the glyph's default of 0 when missing.
            const bool bOk = ParseUInt32(attr.Find("id"), g.nId) && ParseInt(attr.Find("x"), g.nX) &&
                             ParseInt(attr.Find("y"), g.nY) && ParseInt(attr.Find("width"), g.nWidth) &&
                             ParseInt(attr.Find("height"), g.nHeight) && ParseInt(attr.Find("xadvance"), g.nAdvanceX);
            ParseInt(attr.Find("xoffset"), g.nOffsetX);
            ParseInt(attr.Find("yoffset"), g.nOffsetY);
            ParseInt(attr.Find("page"), g.nPage);
            const auto inRange = [](int n) { return n > -kMaxCoordinate && n < kMaxCoordinate; };
            bool bValid = bOk && g.nX >= 0 && g.nY >= 0 && g.nWidth >= 0 && g.nHeight >= 0 && g.nX < kMaxCoordinate &&
                          g.nY < kMaxCoordinate && g.nWidth < kMaxCoordinate && g.nHeight < kMaxCoordinate &&
                          inRange(g.nOffsetX) && inRange(g.nOffsetY) && inRange(g.nAdvanceX) && g.nPage >= 0 &&
                          g.nPage < kMaxPages;
            // A rectangle off the page would sample neighbouring glyphs or nothing at all.
            if (bValid && bCommon && pFont->m_nScaleW > 0 && pFont->m_nScaleH > 0)
                bValid = g.nX + g.nWidth <= pFont->m_nScaleW && g.nY + g.nHeight <= pFont->m_nScaleH;
            if (!bValid)
            {
                ++nBadChars;
                continue;
            }
            // A later line with the same id replaces the earlier glyph.
            pFont->m_mapGlyphs[g.nId] = g;
        }
        else if (attr.svTag == "kerning")
        {
            uint32_t nFirst = 0, nSecond = 0;
            int nAmount = 0;
            if (!ParseUInt32(attr.Find("first"), nFirst) || !ParseUInt32(attr.Find("second"), nSecond) ||
                !ParseInt(attr.Find("amount"), nAmount) || nAmount <= -kMaxCoordinate || nAmount >= kMaxCoordinate)
            {
                ++nBadKernings;
                continue;
            }
            pFont->m_mapKerning[KerningKey(nFirst, nSecond)] = nAmount;
        }
    }

    if (!bCommon)
    {
        LOG_ERROR(kTag, "%s: not a BMFont text file (no common line)", strName.c_str());
        return nullptr;
    }
    if (pFont->m_mapGlyphs.empty())
    {
        LOG_ERROR(kTag, "%s: no usable glyph", strName.c_str());
        return nullptr;
    }
    if (nBadChars > 0 || nBadKernings > 0)
        LOG_WARN(kTag, "%s: skipped %d bad char and %d bad kerning lines", strName.c_str(), nBadChars, nBadKernings);
    // Glyphs on pages the file never named draw nothing; keep the table at least as long as the declared count.
    if (static_cast<int>(pFont->m_vecPageFiles.size()) < nDeclaredPages)
        pFont->m_vecPageFiles.resize(static_cast<size_t>(nDeclaredPages));
    // Both tables must be as long as m_vecPageFiles, since GetPageTexture checks the page against
    // one and indexes the other. They are sized here because the page count is final only after
    // the last line.
    pFont->m_vecPageTextures.assign(pFont->m_vecPageFiles.size(), nullptr);
    pFont->m_vecPageTried.assign(pFont->m_vecPageFiles.size(), false);
    return pFont;
}

// The cache key is the full path, so two names that resolve to the same file share one font. Its
// log name and page directory are those of the name that loaded it first.
std::shared_ptr<const BitmapFont> BitmapFont::Load(const std::string& strPath)
{
    const std::string strFull = FileUtils::GetInstance().FullPathForFilename(strPath);
    if (strFull.empty())
    {
        LOG_ERROR(kTag, "%s: font file not found", strPath.c_str());
        return nullptr;
    }
    // The lookup adds an empty entry when the font is new; slot refers to it and is filled at the
    // end.
    std::shared_ptr<const BitmapFont>& slot = FontCache()[strFull];
    if (slot) return slot;
    const std::string strText = FileUtils::GetInstance().GetStringFromFile(strFull);
    // Page names are relative to the name we were given, so they resolve through the same search paths.
    std::unique_ptr<BitmapFont> pFont = Parse(strText, strPath);
    if (!pFont)
    {
        // Removes the empty entry added above. slot is dangling from here on, so the return must
        // not use it.
        FontCache().erase(strFull);
        return nullptr;
    }
    // The pages were baked at the density of the asset tree; the first one tells it (a missing page is logged by
    // GetPageTexture and leaves one pixel per unit).
    if (const Texture* pPage = pFont->GetPageTexture(0))
        pFont->SetContentScale(pPage->GetContentScale());
    // The font becomes const for everyone here, so the content scale has to be set before this
    // step.
    slot = std::move(pFont);
    return slot;
}

void BitmapFont::SetContentScale(float fPixelsPerUnit)
{
    // The layout divides by this value, so zero, a negative number, infinity or NaN is replaced by
    // 1.
    m_fContentScale = std::isfinite(fPixelsPerUnit) && fPixelsPerUnit > 0.0f ? fPixelsPerUnit : 1.0f;
}

void BitmapFont::PurgeCache()
{
    // Fonts still held elsewhere live on, but the next Load of the same file parses it again and
    // gives a separate object.
    FontCache().clear();
}

// The pointer refers to the font's own table and is valid only as long as the font lives; placed
// glyphs keep such pointers.
const BitmapGlyph* BitmapFont::FindGlyph(uint32_t nCodePoint) const
{
    auto it = m_mapGlyphs.find(nCodePoint);
    return it == m_mapGlyphs.end() ? nullptr : &it->second;
}

int BitmapFont::GetKerning(uint32_t nFirst, uint32_t nSecond) const
{
    auto it = m_mapKerning.find(KerningKey(nFirst, nSecond));
    // A pair the file does not list has a kerning of 0.
    return it == m_mapKerning.end() ? 0 : it->second;
}

std::string BitmapFont::GetPagePath(int nPage) const
{
    // An unknown page, or one the file never named, gives an empty path, which GetPageTexture
    // takes as "no file".
    if (nPage < 0 || nPage >= static_cast<int>(m_vecPageFiles.size()) || m_vecPageFiles[nPage].empty()) return {};
    const std::string& strFile = m_vecPageFiles[static_cast<size_t>(nPage)];
    // A name that starts with '/' is absolute and is not joined to the font's folder.
    if (!strFile.empty() && strFile[0] == '/') return strFile;
    return m_strDirectory + strFile;
}

Texture* BitmapFont::GetPageTexture(int nPage) const
{
    if (nPage < 0 || nPage >= static_cast<int>(m_vecPageTextures.size())) return nullptr;
    const size_t n = static_cast<size_t>(nPage);
    if (!m_vecPageTried[n])
    {
        // Marked before the attempt, so a failed page is not tried or logged again on every frame;
        // it stays nullptr for the life of this font.
        m_vecPageTried[n] = true;
        const std::string strPath = GetPagePath(nPage);
        if (strPath.empty())
            LOG_ERROR(kTag, "%s: page %d has no file", m_strName.c_str(), nPage);
        else
            m_vecPageTextures[n] = TextureCache::GetInstance().AddImage(strPath); // logs a missing picture
    }
    return m_vecPageTextures[n];
}

// Reads a lead byte, which tells how many bytes follow, then adds six bits from each of those. C3
// A9 starts with 3 and gives (3 << 6) | 0x29 = 0xE9. On an error only one byte is consumed, so a
// valid character right after a broken one is still found.
std::vector<uint32_t> BitmapFont::DecodeUtf8(const std::string& strUtf8)
{
    std::vector<uint32_t> vecOut;
    vecOut.reserve(strUtf8.size());
    const auto* p = reinterpret_cast<const unsigned char*>(strUtf8.data());
    const size_t n = strUtf8.size();
    size_t i = 0;
    while (i < n)
    {
        const unsigned char c = p[i];
        int nExtra = 0;
        uint32_t nCode = 0;
        if (c < 0x80)
        {
            vecOut.push_back(c);
            ++i;
            continue;
        }
        if ((c & 0xE0) == 0xC0)
        {
            nExtra = 1;
            nCode = c & 0x1F;
        }
        else if ((c & 0xF0) == 0xE0)
        {
            nExtra = 2;
            nCode = c & 0x0F;
        }
        else if ((c & 0xF8) == 0xF0)
        {
            nExtra = 3;
            nCode = c & 0x07;
        }
        else
        {
            vecOut.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The last byte of the sequence must lie inside the string; otherwise the loop below does
        // not run and nothing is read past the end.
        bool bOk = i + static_cast<size_t>(nExtra) < n;
        for (int k = 1; bOk && k <= nExtra; ++k)
        {
            const unsigned char cc = p[i + static_cast<size_t>(k)];
            if ((cc & 0xC0) != 0x80)
                bOk = false;
            else
                nCode = (nCode << 6) | (cc & 0x3F);
        }
        // Smallest code that needs 1, 2 or 3 extra bytes; index 0 is not reached here. C0 80
        // decodes to 0, below 0x80, so this overlong form is refused. Surrogates and codes above
        // 0x10FFFF are refused as well.
        static constexpr uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        if (!bOk || nCode < kMin[nExtra] || nCode > 0x10FFFF || (nCode >= 0xD800 && nCode <= 0xDFFF))
        {
            vecOut.push_back(0xFFFD);
            ++i;
            continue;
        }
        vecOut.push_back(nCode);
        i += static_cast<size_t>(nExtra) + 1;
    }
    return vecOut;
}

// Works in two passes because a line's shift depends on the widest line, which is known only at
// the end. The result points to glyphs of this font, so the font must outlive it.
TextLayout BitmapFont::LayOutText(const std::string& strUtf8, eTextAlign eAlign) const
{
    TextLayout layout;
    const std::vector<uint32_t> vecCodes = DecodeUtf8(strUtf8);
    // Every number of the file is page pixels; the layout is in design units.
    const float fUnit = 1.0f / m_fContentScale;
    const auto units = [fUnit](int nPixels) { return static_cast<float>(nPixels) * fUnit; };
    const BitmapGlyph* pFallback = FindGlyph('?');

    // First pass in line-local coordinates: x from the line start, y from the line's top (down).
    struct Raw
    {
        const BitmapGlyph* pGlyph;
        float fX;
        int nLine;
    };
    std::vector<Raw> vecRaw;
    vecRaw.reserve(vecCodes.size());
    int nLine = 0;
    float fPen = 0.0f;
    float fInkRight = 0.0f;
    uint32_t nPrev = 0;
    bool bHavePrev = false;
    // Takes the larger of pen and ink, so a last glyph that reaches past its advance still fits:
    // offset 1, width 10 and advance 8 give 11. A trailing space has no ink but moves the pen, so
    // it counts.
    const auto endLine = [&]() { layout.vecLineWidths.push_back(std::max(fPen, fInkRight)); };
    for (uint32_t nCode : vecCodes)
    {
        if (nCode == '\n')
        {
            endLine();
            ++nLine;
            fPen = 0.0f;
            fInkRight = 0.0f;
            // Kerning must not reach across a line break.
            bHavePrev = false;
            continue;
        }
        const BitmapGlyph* pGlyph = FindGlyph(nCode);
        if (!pGlyph) pGlyph = pFallback;
        if (!pGlyph) continue;
        // Uses the id of the glyph really drawn, so a character replaced by '?' is kerned as '?'.
        // A skipped character leaves nPrev alone, and its neighbours are kerned with each other.
        if (bHavePrev) fPen += units(GetKerning(nPrev, pGlyph->nId));
        vecRaw.push_back({pGlyph, fPen + units(pGlyph->nOffsetX), nLine});
        if (pGlyph->nWidth > 0)
            fInkRight = std::max(fInkRight, fPen + units(pGlyph->nOffsetX + pGlyph->nWidth));
        fPen += units(pGlyph->nAdvanceX);
        nPrev = pGlyph->nId;
        bHavePrev = true;
    }
    // The last line has no '\n' to close it. Empty text therefore still gives one line of width 0
    // and a height of one line.
    endLine();

    float fWidest = 0.0f;
    for (float f : layout.vecLineWidths)
        fWidest = std::max(fWidest, f);
    const float fLineHeight = units(m_nLineHeight);
    const size_t nLines = layout.vecLineWidths.size();
    layout.szText = Size(fWidest, fLineHeight * static_cast<float>(nLines));

    layout.vecGlyphs.reserve(vecRaw.size());
    for (const Raw& raw : vecRaw)
    {
        const float fLineWidth = layout.vecLineWidths[static_cast<size_t>(raw.nLine)];
        float fShift = 0.0f;
        if (eAlign == eTextAlignCenter)
            fShift = (fWidest - fLineWidth) * 0.5f;
        else if (eAlign == eTextAlignRight)
            fShift = fWidest - fLineWidth;
        const float fLineTop = layout.szText.height - fLineHeight * static_cast<float>(raw.nLine);
        const float fTop = fLineTop - units(raw.pGlyph->nOffsetY);
        PlacedGlyph placed;
        placed.pGlyph = raw.pGlyph;
        placed.nLine = raw.nLine;
        placed.rcQuad = Rect(raw.fX + fShift, fTop - units(raw.pGlyph->nHeight), units(raw.pGlyph->nWidth),
                             units(raw.pGlyph->nHeight));
        layout.vecGlyphs.push_back(placed);
    }
    return layout;
}
