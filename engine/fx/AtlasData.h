#pragma once
// A texture atlas in the common text format: one or more pages (a picture file each), each followed by the
// named rectangles ("regions") packed into it.
//
//   lihe.png                 <- page: a picture file name, relative to the atlas file's folder
//   size: 256,256            <- page properties, "key: value" lines right after the page line
//   format: RGBA8888
//   filter: Linear,Linear
//   repeat: none
//   box                      <- region: a line without ':'
//     rotate: false          <- region properties: "key: value" lines (indentation not required)
//     xy: 2, 2
//     size: 120, 100
//     orig: 128, 110
//     offset: 4, 6
//     index: -1
//                            <- a blank line ends the page; the next line names another page
//
// Coordinates are pixels, xy from the page's top-left corner. size is the packed picture's size in its upright
// orientation; "rotate: true" (or 90) means it is stored turned 90 degrees clockwise, taking size.h x size.w
// pixels of the page. orig is the picture's size before blank margins were stripped and offset the packed
// picture's place in it, from its bottom-left corner (default: orig = size, offset 0, 0). The newer spellings
// "bounds: x, y, w, h" (xy + size) and "offsets: x, y, origW, origH" (offset + orig) are read too.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct AtlasPage
{
    std::string m_strFile;  // as written, relative to the atlas file's folder
    int m_nWidth = 0;       // from "size"; 0 when the file does not say (the picture's size is used)
    int m_nHeight = 0;
    std::string m_strFormat = "RGBA8888";
    std::string m_strMinFilter = "Nearest", m_strMagFilter = "Nearest";
    std::string m_strRepeat = "none"; // none, x, y or xy
    bool m_bPremultipliedAlpha = false; // "pma: true"
};

struct AtlasRegion
{
    std::string m_strName;
    int m_nPage = 0;
    bool m_bRotated = false;
    int m_nX = 0, m_nY = 0;
    int m_nWidth = 0, m_nHeight = 0;         // packed, upright
    int m_nOrigWidth = 0, m_nOrigHeight = 0; // before stripping
    int m_nOffsetX = 0, m_nOffsetY = 0;      // from the original's bottom-left
    int m_nIndex = -1;
};

struct AtlasData
{
    std::vector<AtlasPage> m_vecPages;
    std::vector<AtlasRegion> m_vecRegions;

    // The first region of that name (regions of an indexed sequence share a name), or null.
    const AtlasRegion* FindRegion(const std::string& strName) const;

    // Reads an atlas from memory; strName only names the file in the log. Faults (no page, a region without a
    // size, a number or flag that does not parse, a region reaching outside its page's stated size, an unknown
    // format, filter or repeat value) log one line and return nothing. Unknown keys are ignored.
    static std::optional<AtlasData> FromText(const char* pData, std::size_t nSize, const std::string& strName);
};
