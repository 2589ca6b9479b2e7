/*
 * Turns atlas text into pages and regions in one pass over its lines. FromText hands the bytes to
 * an AtlasReader, whose Read steps through three states and passes each "key: value" line to the
 * property method for the current one. A region is gathered in a local variable and reaches the
 * result only through FinishRegion, after its last property. The first fault leaves a message in
 * m_strError and stops the reading; FromText then logs it and drops whatever was read so far.
 */
#include "engine/fx/AtlasData.h"

#include "engine/core/Log.h"

#include <charconv>
#include <string_view>

namespace
{
constexpr const char* kTag = "fx";
// The bound also keeps the sums in FinishRegion small: 65536 + 65536 is far inside the range of an
// int.
constexpr int kMaxCoordinate = 1 << 16; // larger than any texture a GPU takes

// The result is a view into the same text, so that text must outlive it. Dropping '\r' makes files
// with CRLF line ends read like those with LF.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// "a, b[, c, d]": exactly nCount comma-separated integers within +-kMaxCoordinate.
bool ReadInts(std::string_view strValue, int* pOut, int nCount)
{
    for (int i = 0; i < nCount; ++i)
    {
        const std::size_t nComma = strValue.find(',');
        // A comma must follow each number but the last: for two numbers "1, 2" passes, while "1"
        // and "1, 2, 3" are refused.
        if ((nComma == std::string_view::npos) != (i == nCount - 1))
            return false;
        std::string_view strPart = Trim(strValue.substr(0, nComma));
        // from_chars accepts a leading minus but not a plus.
        if (!strPart.empty() && strPart.front() == '+')
            strPart.remove_prefix(1);
        const auto [pEnd, ec] = std::from_chars(strPart.data(), strPart.data() + strPart.size(), pOut[i]);
        // Parsing has to stop exactly at the end, which refuses "12px". A failed parse leaves
        // pOut[i] unwritten, so the error code is tested before the range. Numbers ahead of a bad
        // one are already stored, so callers use the array only after true.
        if (strPart.empty() || ec != std::errc() || pEnd != strPart.data() + strPart.size() || pOut[i] < -kMaxCoordinate ||
            pOut[i] > kMaxCoordinate)
            return false;
        if (nComma != std::string_view::npos)
            strValue.remove_prefix(nComma + 1);
    }
    return true;
}

// Only the exact lower-case words count; with anything else bOut keeps its value.
bool ReadBool(std::string_view strValue, bool& bOut)
{
    if (strValue == "true")
        bOut = true;
    else if (strValue == "false")
        bOut = false;
    else
        return false;
    return true;
}

bool IsOneOf(std::string_view str, std::initializer_list<std::string_view> list)
{
    for (std::string_view s : list)
        if (s == str)
            return true;
    return false;
}

bool IsFilter(std::string_view str)
{
    return IsOneOf(str, {"Nearest", "Linear", "MipMap", "MipMapNearestNearest", "MipMapLinearNearest",
                         "MipMapNearestLinear", "MipMapLinearLinear"});
}

class AtlasReader
{
public:
    bool Read(std::string_view strText, AtlasData& atlas);
    std::string m_strError;

private:
    // Returns false so that a caller can report and leave in one statement.
    bool Fail(int nLine, const std::string& strWhat)
    {
        m_strError = "line " + std::to_string(nLine) + ": " + strWhat;
        return false;
    }
    bool PageProperty(std::string_view strKey, std::string_view strValue, AtlasPage& page, int nLine);
    bool RegionProperty(std::string_view strKey, std::string_view strValue, AtlasRegion& region, int nLine,
                        bool& bHaveSize, bool& bHaveOrig);
    bool FinishRegion(AtlasData& atlas, AtlasRegion& region, bool bHaveSize, bool bHaveOrig, int nLine);
};

bool AtlasReader::PageProperty(std::string_view strKey, std::string_view strValue, AtlasPage& page, int nLine)
{
    if (strKey == "size")
    {
        int an[2];
        if (!ReadInts(strValue, an, 2) || an[0] <= 0 || an[1] <= 0)
            return Fail(nLine, "page size is not two positive integers");
        page.m_nWidth = an[0];
        page.m_nHeight = an[1];
    }
    else if (strKey == "format")
    {
        if (!IsOneOf(strValue, {"Alpha", "Intensity", "LuminanceAlpha", "RGB565", "RGBA4444", "RGB888", "RGBA8888"}))
            return Fail(nLine, "unknown page format");
        page.m_strFormat = std::string(strValue);
    }
    else if (strKey == "filter")
    {
        const std::size_t nComma = strValue.find(',');
        const std::string_view strMin = Trim(strValue.substr(0, nComma));
        // A single name serves for both filters: "Linear" reads like "Linear,Linear".
        const std::string_view strMag = nComma == std::string_view::npos ? strMin : Trim(strValue.substr(nComma + 1));
        if (!IsFilter(strMin) || !IsFilter(strMag))
            return Fail(nLine, "unknown page filter");
        page.m_strMinFilter = std::string(strMin);
        page.m_strMagFilter = std::string(strMag);
    }
    else if (strKey == "repeat")
    {
        if (!IsOneOf(strValue, {"none", "x", "y", "xy"}))
            return Fail(nLine, "unknown page repeat");
        page.m_strRepeat = std::string(strValue);
    }
    else if (strKey == "pma")
    {
        if (!ReadBool(strValue, page.m_bPremultipliedAlpha))
            return Fail(nLine, "pma is neither true nor false");
    }
    return true;
}

bool AtlasReader::RegionProperty(std::string_view strKey, std::string_view strValue, AtlasRegion& region, int nLine,
                                 bool& bHaveSize, bool& bHaveOrig)
{
    int an[4];
    if (strKey == "rotate")
    {
        // The numeric spellings come first because ReadBool knows only the words; another angle,
        // such as 180, is refused.
        if (strValue == "90")
            region.m_bRotated = true;
        else if (strValue == "0")
            region.m_bRotated = false;
        else if (!ReadBool(strValue, region.m_bRotated))
            return Fail(nLine, "rotate is none of true, false, 0, 90");
    }
    else if (strKey == "xy")
    {
        if (!ReadInts(strValue, an, 2) || an[0] < 0 || an[1] < 0)
            return Fail(nLine, "xy is not two non-negative integers");
        region.m_nX = an[0];
        region.m_nY = an[1];
    }
    else if (strKey == "size")
    {
        if (!ReadInts(strValue, an, 2) || an[0] < 0 || an[1] < 0)
            return Fail(nLine, "size is not two non-negative integers");
        region.m_nWidth = an[0];
        region.m_nHeight = an[1];
        // A flag is needed because 0 is an accepted width and height, so the numbers alone cannot
        // tell a stated size from an absent one.
        bHaveSize = true;
    }
    else if (strKey == "bounds")
    {
        if (!ReadInts(strValue, an, 4) || an[0] < 0 || an[1] < 0 || an[2] < 0 || an[3] < 0)
            return Fail(nLine, "bounds is not four non-negative integers");
        region.m_nX = an[0];
        region.m_nY = an[1];
        region.m_nWidth = an[2];
        region.m_nHeight = an[3];
        bHaveSize = true;
    }
    else if (strKey == "orig")
    {
        if (!ReadInts(strValue, an, 2) || an[0] < 0 || an[1] < 0)
            return Fail(nLine, "orig is not two non-negative integers");
        region.m_nOrigWidth = an[0];
        region.m_nOrigHeight = an[1];
        bHaveOrig = true;
    }
    else if (strKey == "offset")
    {
        // Unlike positions and sizes, an offset may be negative.
        if (!ReadInts(strValue, an, 2))
            return Fail(nLine, "offset is not two integers");
        region.m_nOffsetX = an[0];
        region.m_nOffsetY = an[1];
    }
    else if (strKey == "offsets")
    {
        if (!ReadInts(strValue, an, 4) || an[2] < 0 || an[3] < 0)
            return Fail(nLine, "offsets is not four integers");
        region.m_nOffsetX = an[0];
        region.m_nOffsetY = an[1];
        region.m_nOrigWidth = an[2];
        region.m_nOrigHeight = an[3];
        bHaveOrig = true;
    }
    else if (strKey == "index")
    {
        if (!ReadInts(strValue, an, 1))
            return Fail(nLine, "index is not an integer");
        region.m_nIndex = an[0];
    }
    return true;
}

// Holds the checks that need several properties at once. They wait until the region is closed
// because its lines may come in any order, for instance rotate after size.
bool AtlasReader::FinishRegion(AtlasData& atlas, AtlasRegion& region, bool bHaveSize, bool bHaveOrig, int nLine)
{
    if (!bHaveSize)
        return Fail(nLine, "region '" + region.m_strName.substr(0, 32) + "' has no size");
    if (!bHaveOrig)
    {
        region.m_nOrigWidth = region.m_nWidth;
        region.m_nOrigHeight = region.m_nHeight;
    }
    // The index is valid because Read opens a region only after it has added a page.
    const AtlasPage& page = atlas.m_vecPages[static_cast<std::size_t>(region.m_nPage)];
    // A region of 120 x 100 stored rotated covers 100 x 120 pixels of the page, so at xy 2, 2 it
    // ends at 102, 122.
    const int nPageW = region.m_bRotated ? region.m_nHeight : region.m_nWidth;
    const int nPageH = region.m_bRotated ? region.m_nWidth : region.m_nHeight;
    // A page width of 0 means the file gave no page size, and the test is skipped. Touching the
    // edge is allowed: x 156 with width 100 fits a page 256 wide.
    if (page.m_nWidth > 0 && (region.m_nX + nPageW > page.m_nWidth || region.m_nY + nPageH > page.m_nHeight))
        return Fail(nLine, "region '" + region.m_strName.substr(0, 32) + "' reaches outside its page");
    atlas.m_vecRegions.push_back(region);
    return true;
}

bool AtlasReader::Read(std::string_view strText, AtlasData& atlas)
{
    enum class eState
    {
        eStatePageName, // the next non-blank line names a page
        eStatePage,     // reading page properties
        eStateRegion,   // inside a region
    };
    eState eCur = eState::eStatePageName;
    AtlasRegion region;
    bool bHaveSize = false, bHaveOrig = false;
    int nLine = 0;
    // When the text runs out inside a region, one more round with bEnd set closes it, so the file
    // needs no blank line at its end.
    while (!strText.empty() || eCur == eState::eStateRegion)
    {
        std::string_view strLine;
        bool bEnd = strText.empty();
        if (!bEnd)
        {
            const std::size_t nEol = strText.find('\n');
            strLine = strText.substr(0, nEol);
            // The last line may lack a newline; the whole rest is then consumed.
            strText.remove_prefix(nEol == std::string_view::npos ? strText.size() : nEol + 1);
            ++nLine;
        }
        strLine = Trim(strLine);
        const std::size_t nColon = strLine.find(':');

        // A blank line, a new region or the end closes the region being read.
        if (eCur == eState::eStateRegion && (bEnd || strLine.empty() || nColon == std::string_view::npos))
        {
            if (!FinishRegion(atlas, region, bHaveSize, bHaveOrig, nLine))
                return false;
            // The same line is still handled below: a blank one goes on to expect a page name, one
            // without a colon opens the next region.
            eCur = eState::eStatePage;
        }
        if (bEnd)
            break;
        if (strLine.empty())
        {
            // Further blank lines change nothing, so pages may be separated by several.
            eCur = eState::eStatePageName;
            continue;
        }
        if (eCur == eState::eStatePageName)
        {
            AtlasPage page;
            // The whole line is the name, even if it contains a colon, since this state is handled
            // before the colon matters.
            page.m_strFile = std::string(strLine);
            atlas.m_vecPages.push_back(std::move(page));
            eCur = eState::eStatePage;
            continue;
        }
        if (nColon == std::string_view::npos)
        {
            // Starting from a fresh region and cleared flags keeps the previous region's values
            // from carrying over.
            region = AtlasRegion();
            region.m_strName = std::string(strLine);
            region.m_nPage = static_cast<int>(atlas.m_vecPages.size()) - 1;
            bHaveSize = bHaveOrig = false;
            eCur = eState::eStateRegion;
            continue;
        }
        // The split is at the first colon, so a value may contain more of them.
        const std::string_view strKey = Trim(strLine.substr(0, nColon));
        const std::string_view strValue = Trim(strLine.substr(nColon + 1));
        // back() is valid here: the page state is entered only once a page has been added.
        const bool bOk = eCur == eState::eStatePage
                             ? PageProperty(strKey, strValue, atlas.m_vecPages.back(), nLine)
                             : RegionProperty(strKey, strValue, region, nLine, bHaveSize, bHaveOrig);
        if (!bOk)
            return false;
    }
    // Reached with text that holds nothing but blank lines.
    if (atlas.m_vecPages.empty())
    {
        m_strError = "no page";
        return false;
    }
    return true;
}
} // namespace

const AtlasRegion* AtlasData::FindRegion(const std::string& strName) const
{
    // Searches in file order. The pointer leads into m_vecRegions and is good only while that
    // vector is unchanged and the atlas exists.
    for (const AtlasRegion& region : m_vecRegions)
        if (region.m_strName == strName)
            return &region;
    return nullptr;
}

std::optional<AtlasData> AtlasData::FromText(const char* pData, std::size_t nSize, const std::string& strName)
{
    AtlasData atlas;
    AtlasReader reader;
    // Null or zero-length input never reaches the reader, so m_strError stays empty and the log
    // says "empty".
    if (pData == nullptr || nSize == 0 || !reader.Read(std::string_view(pData, nSize), atlas))
    {
        LOG_ERROR(kTag, "atlas file '%s': %s", strName.c_str(), reader.m_strError.empty() ? "empty" : reader.m_strError.c_str());
        return std::nullopt;
    }
    return atlas;
}
