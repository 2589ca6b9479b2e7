// The built pictures: every picture the game names ships scrambled and decodes only once unscrambled; every
// picture is rendered at the tree's density (content_scale.txt) from its size in design units; the cell pictures are
// flat-topped hexagons of one size that tile both board grids; the ten piece colours stay apart for colour-blind
// players.

#include "engine/render/Image.h"
#include "engine/render/Scramble.h"
#include "engine/render/TextureCache.h"
#include "tests/unit/assets/AssetTestSupport.h"
#include "tools/assetbuilder/PictureFile.h"
#include "tools/assetbuilder/PictureLists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using AssetTestSupport::BuiltPath;
using AssetTestSupport::ReadFile;

// Gives the part of a name up to and including its last slash: "res/velora/win/gift/a.png" becomes
// "res/velora/win/gift/".
std::string Folder(std::string_view name)
{
    // With no slash, rfind gives npos and n + 1 wraps round to 0, so the result is an empty folder
    // and substr stays in range.
    const size_t n = name.rfind('/');
    return std::string(name.substr(0, n + 1));
}

// Takes the bytes by value because ScrambleBytes changes them in place: a caller can try the same
// bytes raw and unscrambled, one after the other. Empty data, as from a file that was not read,
// counts as a failed decode.
bool Decode(std::vector<uint8_t> vecData, bool bUnscramble, Image& image)
{
    if (bUnscramble) ScrambleBytes(vecData.data(), vecData.size());
    return !vecData.empty() && image.InitWithBytes(vecData.data(), vecData.size());
}

// Drops Decode's result, so a caller learns of a missing or broken file only from the image
// itself, by its size or IsEmpty.
Image LoadShipped(const std::string& strName)
{
    Image image;
    Decode(ReadFile(BuiltPath(strName)), true, image);
    return image;
}

// Alpha of one pixel from 0 to 1. Outside the picture it is 0, as if a transparent border ran
// round it; AlphaAt and TilingFaults depend on this, since both ask for points beyond the edges.
float Alpha(const Image& image, int x, int y)
{
    if (x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight()) return 0.0f;
    // Rows follow one another with four bytes a pixel, alpha last: in a picture 120 wide, pixel
    // (5, 2) has its alpha at (2 * 120 + 5) * 4 + 3 = 983.
    return image.GetPixels()[(static_cast<size_t>(y) * static_cast<size_t>(image.GetWidth()) + static_cast<size_t>(x)) *
                                 4 +
                             3] /
           255.0f;
}

// Bilinear alpha at a point in picture pixels (y down, pixel centres at .5).
float AlphaAt(const Image& image, float fx, float fy)
{
    // Moves pixel centres onto whole numbers: 0.75 becomes 0.25, which is three quarters of pixel
    // 0 and one quarter of pixel 1.
    fx -= 0.5f;
    fy -= 0.5f;
    // It must be floor and not a plain cast: at -0.25 the left neighbour is pixel -1 with tx 0.75,
    // while a cast would give pixel 0 and a negative weight.
    const int x0 = static_cast<int>(std::floor(fx));
    const int y0 = static_cast<int>(std::floor(fy));
    const float tx = fx - static_cast<float>(x0);
    const float ty = fy - static_cast<float>(y0);
    return (Alpha(image, x0, y0) * (1 - tx) + Alpha(image, x0 + 1, y0) * tx) * (1 - ty) +
           (Alpha(image, x0, y0 + 1) * (1 - tx) + Alpha(image, x0 + 1, y0 + 1) * tx) * ty;
}

// The art's pixels per design unit, as the build wrote it for the game.
float ArtScale()
{
    // Read from the build's own output, so the size checks follow the density the game will use.
    // The tests that multiply or divide by it first assert that it is above 0.
    const std::vector<uint8_t> vecText = ReadFile(BuiltPath(TextureCache::kContentScaleFile));
    return TextureCache::ParseContentScale(std::string(vecText.begin(), vecText.end()));
}

// Twenty-five names: the five socket pictures and ten pieces in each of the two folders.
std::vector<std::string> CellPictures()
{
    std::vector<std::string> vec = {"block/block_bg.png", "block/block_bg_1.png", "block/block_bg_2.png",
                                    "block/block_bg_3.png", "block/block_fixed.png"};
    for (int i = 1; i <= 10; ++i)
    {
        vec.push_back("block/block_" + std::to_string(i) + ".png");
        vec.push_back("block/arcade/block_" + std::to_string(i) + ".png");
    }
    return vec;
}
} // namespace

TEST(PictureAssets, PreloadListHasTheFoldersAndCountsTheGameRequests)
{
    // The list is copied by hand from the game's table; a typo would make the game wait for a missing file.
    const std::vector<std::pair<std::string, int>> vecFolders = {{"block/", 17},
                                                                 {"block/arcade/", 10},
                                                                 {"btn/", 10},
                                                                 {"gift/", 1},
                                                                 {"img/", 20},
                                                                 {"res/velora/dailybonus/", 9},
                                                                 {"res/velora/game/", 9},
                                                                 {"res/velora/game/number/", 2},
                                                                 {"res/velora/HINTS/", 5},
                                                                 {"res/velora/home/", 9},
                                                                 {"res/velora/level/", 11},
                                                                 {"res/velora/level/number/", 1},
                                                                 {"res/velora/level/number2/", 1},
                                                                 {"res/velora/NOVALID/", 5},
                                                                 {"res/velora/pack/", 10},
                                                                 {"res/velora/pause/", 5},
                                                                 {"res/velora/rate/", 3},
                                                                 {"res/velora/video/", 4},
                                                                 {"res/velora/video/shuzi/", 1},
                                                                 {"res/velora/win/", 14},
                                                                 {"res/velora/win/gift/", 2},
                                                                 {"res/velora/win/new/", 4},
                                                                 {"res/velora/win/number/", 1}};
    // Pairs of folder and count, in the order the list first reaches them.
    std::vector<std::pair<std::string, int>> vecSeen;
    std::set<std::string> setNames;
    for (std::string_view name : PictureLists::kPreloadPictures)
    {
        EXPECT_FALSE(name.empty());
        EXPECT_TRUE(setNames.insert(std::string(name)).second) << "listed twice: " << name;
        const std::string strFolder = Folder(name);
        // A new pair starts whenever the folder differs from the one just before. A folder whose
        // pictures are split into two runs therefore shows up twice and fails the comparison, so
        // the order and grouping of the list are checked along with the counts.
        if (vecSeen.empty() || vecSeen.back().first != strFolder) vecSeen.emplace_back(strFolder, 0);
        ++vecSeen.back().second;
    }
    EXPECT_EQ(vecSeen, vecFolders);
}

TEST(PictureAssets, EveryNamedPictureShipsScrambledAndDecodesOnlyUnscrambled)
{
    std::vector<std::string> vecNames(PictureLists::kLoadingPictures.begin(), PictureLists::kLoadingPictures.end());
    vecNames.insert(vecNames.end(), PictureLists::kPreloadPictures.begin(), PictureLists::kPreloadPictures.end());
    // The folder counts in the test above add up to 154 preloaded pictures, which leaves 4 for the
    // loading list. Adding a picture to either list means changing this number too.
    ASSERT_EQ(vecNames.size(), 158u);
    // Problems are gathered rather than asserted one by one, so a single run names every bad
    // picture.
    std::vector<std::string> vecProblems;
    for (const std::string& strName : vecNames)
    {
        // The order of the checks below matters: an empty file would also fail to decode raw,
        // which is what a scrambled picture should do, so it has to be caught first.
        const std::vector<uint8_t> vecData = ReadFile(BuiltPath(strName));
        Image plain;
        Image unscrambled;
        if (vecData.empty())
            vecProblems.push_back(strName + ": missing");
        else if (Decode(vecData, false, plain))
            vecProblems.push_back(strName + ": decodes without unscrambling");
        else if (!Decode(vecData, true, unscrambled))
            vecProblems.push_back(strName + ": does not decode unscrambled");
        else
        {
            // Decode unscrambled only its own copy, so the bytes are unscrambled once more here to
            // look at the file's signature.
            std::vector<uint8_t> vecPlain = vecData;
            ScrambleBytes(vecPlain.data(), vecPlain.size());
            const bool bJpegName = strName.size() > 4 && strName.compare(strName.size() - 4, 4, ".jpg") == 0;
            // A JPEG file starts with the bytes FF D8 FF. Comparing this with the ending catches
            // both a JPEG under another name and another format named .jpg.
            const bool bJpegData =
                vecPlain.size() > 3 && vecPlain[0] == 0xFF && vecPlain[1] == 0xD8 && vecPlain[2] == 0xFF;
            if (bJpegName != bJpegData) vecProblems.push_back(strName + ": the name and the format disagree");
        }
    }
    // The lambda runs only when the check fails, and joins the problems one to a line.
    EXPECT_TRUE(vecProblems.empty()) << [&]
    {
        std::string str;
        for (const std::string& s : vecProblems)
            str += s + "\n";
        return str;
    }();
}

// The web page's copies (pentavo-assets webp): lossless WebP in fewer bytes, scrambled when the shipped file is,
// with every pixel the same; a JPEG, which lossless WebP cannot beat, stays as it is.
TEST(PictureAssets, TheWebCopiesKeepEveryPixelInFewerBytes)
{
    struct Case
    {
        const char* szName;
        bool bScrambled;
        // Whether ToWebp should report that it rewrote the picture; false is the JPEG case, where
        // the bytes must come back untouched.
        bool bChanged;
    };
    const std::vector<Case> vecCases = {
        {"res/velora/loading/dot.png", true, true}, {"block/block_3.png", true, true},
        {"fonts/score.png", false, true},           {"plist/star.png", false, true},
        {"res/velora/home/UI-3.jpg", true, false},
    };
    for (const Case& c : vecCases)
    {
        SCOPED_TRACE(c.szName);
        const std::vector<uint8_t> vecShipped = ReadFile(BuiltPath(c.szName));
        ASSERT_FALSE(vecShipped.empty());
        std::vector<uint8_t> vecWeb;
        bool bChanged = false;
        std::string strError;
        ASSERT_TRUE(PictureFile::ToWebp(vecShipped, vecWeb, bChanged, strError)) << strError;
        EXPECT_EQ(bChanged, c.bChanged);
        // Nothing was converted, so the WebP checks further down would not apply.
        if (!bChanged)
        {
            EXPECT_EQ(vecWeb, vecShipped);
            continue;
        }
        EXPECT_LT(vecWeb.size(), vecShipped.size());
        Image shipped;
        Image web;
        // Both copies are decoded with the same flag, so a web copy that lost its scrambling, or
        // gained one, fails here.
        ASSERT_TRUE(Decode(vecShipped, c.bScrambled, shipped));
        ASSERT_TRUE(Decode(vecWeb, c.bScrambled, web)) << "not scrambled as the shipped file is";
        std::vector<uint8_t> vecPlain = vecWeb;
        if (c.bScrambled) ScrambleBytes(vecPlain.data(), vecPlain.size());
        // WebP is a RIFF container: four bytes "RIFF", four of length, then "WEBP" at bytes 8 to
        // 11. The size test comes first to keep the range inside the data.
        EXPECT_TRUE(vecPlain.size() > 12 && std::equal(vecPlain.begin() + 8, vecPlain.begin() + 12, "WEBP"));
        EXPECT_EQ(web.GetWidth(), shipped.GetWidth());
        EXPECT_EQ(web.GetHeight(), shipped.GetHeight());
        EXPECT_TRUE(web.GetPixels() == shipped.GetPixels()) << "the pixels differ";
    }
}

TEST(PictureAssets, CellPicturesAreFlatToppedHexagonsOfOneSize)
{
    const float fScale = ArtScale();
    ASSERT_GT(fScale, 0.0f);
    for (const std::string& strName : CellPictures())
    {
        SCOPED_TRACE(strName);
        const Image image = LoadShipped(strName);
        // 80 x 70 design units, whatever the density.
        ASSERT_EQ(image.GetWidth(), static_cast<int>(std::lround(80.0f * fScale)));
        // At a density of 1.5 this makes 120 x 105 pixels.
        ASSERT_EQ(image.GetHeight(), static_cast<int>(std::lround(70.0f * fScale)));
        // The socket's floor, shade and face are layers drawn inside the groove of block_bg.png.
        if (strName == "block/block_bg_1.png" || strName == "block/block_bg_2.png" || strName == "block/block_bg_3.png")
            continue;
        // Touches all four edges, corners empty: a hexagon lying on its flat side (points in units).
        const auto alpha = [&](float x, float y) { return AlphaAt(image, x * fScale, y * fScale); };
        // The middles of the left, right, top and bottom edges, half a unit inside. The limit is
        // as low as 0.3 because left and right are the hexagon's sharp points, where little of a
        // pixel is covered.
        for (auto [x, y] :
             std::array<std::pair<float, float>, 4>{{{0.5f, 35.0f}, {79.5f, 35.0f}, {40.0f, 0.5f}, {40.0f, 69.5f}}})
            EXPECT_GT(alpha(x, y), 0.3f) << x << "," << y;
        // The slanted side runs from (0, 35) to (17.5, 0), so at x = 2.5 the hexagon begins only
        // at y = 30; a point at y = 2.5 is far outside it.
        for (auto [x, y] :
             std::array<std::pair<float, float>, 4>{{{2.5f, 2.5f}, {77.5f, 2.5f}, {2.5f, 67.5f}, {77.5f, 67.5f}}})
            EXPECT_LT(alpha(x, y), 0.05f) << x << "," << y;
        // The flat top edge is w - h / 2 = 45 units long.
        float fTop = 0.0f;
        // Counts the pixels of the top row that are more than half opaque. At 1.5 pixels a unit
        // the edge is 67.5 pixels, and the tolerance of 2 units allows 3 pixels either way.
        for (int x = 0; x < image.GetWidth(); ++x)
            fTop += Alpha(image, x, 0) > 0.5f ? 1.0f : 0.0f;
        EXPECT_NEAR(fTop / fScale, 45.0f, 2.0f);
    }
}

// Covers the middle cell of a patch of the board grid with its neighbours and measures how often a point is
// covered by no cell (a seam) or two (an overlap).
// Positions are design units; the picture is sampled at the art's density.
float TilingFaults(const Image& cell, bool bArcade, float fScale)
{
    // q = 17.5 is how far a slanted side reaches sideways. Neighbouring columns interlock by that
    // much, so they stand w - q = 62.5 units apart plus a small gap, not 80.
    const float w = 80.0f, h = 70.0f, q = h / 4.0f;
    // Filled r by r, so cell (r, c) is at index (r + 1) * 5 + (c + 1), and (1, 1) is entry 12, the
    // middle of 25. Changing the loops' bounds or order moves it.
    std::vector<std::pair<float, float>> vecCentres;
    for (int r = -1; r <= 3; ++r)
        for (int c = -1; c <= 3; ++c)
        {
            const bool bOdd = (r & 1) != 0;
            // In the arcade grid r counts rows and odd rows shift sideways; in the puzzle grid r
            // counts columns and odd columns shift down. The two also have slightly different
            // gaps.
            if (bArcade)
                vecCentres.emplace_back(static_cast<float>(c) * (h + 0.2f) + (bOdd ? h * 0.5f + 0.1f : 0.0f),
                                        -static_cast<float>(r) * ((w - q) + 0.1f * 0.8660254f));
            else
                vecCentres.emplace_back(static_cast<float>(r) * ((w - q) + 0.2f * 0.8660254f),
                                        -static_cast<float>(c) * (h + 0.1f) - (bOdd ? h * 0.5f + 0.05f : 0.0f));
        }
    // The cell at (1, 1) and its neighbours; sample inside its bounding box, away from the patch's rim.
    const auto [cx, cy] = vecCentres[2 * 5 + 2];
    int nBad = 0, nAll = 0;
    // 121 steps each way give 14641 points. The square reaches past the slanted sides: at 30 units
    // up the cell ends 25 units from its centre, so points beyond that must be covered by a
    // neighbour.
    for (float dy = -30.0f; dy <= 30.0f; dy += 0.5f)
        for (float dx = -30.0f; dx <= 30.0f; dx += 0.5f)
        {
            // The alphas of all cells are added up. Inside one cell the sum is 1, and on a shared
            // edge two half-covered pixels still make about 1; near 0 is a seam and near 2 an
            // overlap.
            float fSum = 0.0f;
            for (const auto& [x0, y0] : vecCentres)
            {
                const float x = cx + dx - x0;
                const float y = cy + dy - y0;
                // Picture pixels, y down; the arcade turns its cells a quarter turn counter-clockwise.
                const float px = bArcade ? y + 40.0f : x + 40.0f;
                // For a point 10 right of and 20 above a cell's centre, the puzzle reads the
                // picture at (50, 15) and the arcade at (60, 45), in units. The turn swaps the
                // axes, so in the arcade the 80-unit side stands upright.
                const float py = bArcade ? 35.0f + x : 35.0f - y;
                // Distant cells need no special case, since samples outside a picture count as 0.
                fSum += AlphaAt(cell, px * fScale, py * fScale);
            }
            ++nAll;
            if (fSum < 0.5f || fSum > 1.5f) ++nBad;
        }
    return static_cast<float>(nBad) / static_cast<float>(nAll);
}

TEST(PictureAssets, CellsTileBothBoardGridsWithoutSeamsOrOverlaps)
{
    const float fScale = ArtScale();
    ASSERT_GT(fScale, 0.0f);
    for (const char* szName : {"block/block_bg.png", "block/block_bg_1.png", "block/block_3.png",
                               "block/arcade/block_3.png", "block/block_fixed.png"})
    {
        SCOPED_TRACE(szName);
        const Image cell = LoadShipped(szName);
        ASSERT_FALSE(cell.IsEmpty());
        // Of the 14641 points, 0.01 lets at most 146 be faulty and 0.08 at most 1171. The smaller
        // layer leaves a real gap to its neighbours, hence its wider limit.
        const float fOuter = std::string(szName) == "block/block_bg_1.png" ? 0.08f : 0.01f; // drawn 2 px inside
        EXPECT_LT(TilingFaults(cell, false, fScale), fOuter) << "puzzle grid";
        EXPECT_LT(TilingFaults(cell, true, fScale), fOuter) << "arcade grid";
    }
}

// The size checks in the other tests multiply by whatever the file says, so this is where the
// value itself is pinned.
TEST(PictureAssets, TheTreeDeclaresTheDensityOfOneAndAHalfPixelsPerUnit)
{
    // 1080-wide phones show 1.5 pixels per unit of the 720-unit design; the art is made for them.
    EXPECT_FLOAT_EQ(ArtScale(), 1.5f);
}

#ifdef PENTAVO_PICTURE_TABLE
TEST(PictureAssets, EveryPictureIsItsTableSizeInUnitsTimesTheDensity)
{
    const float fScale = ArtScale();
    ASSERT_GT(fScale, 0.0f);
    std::ifstream in(PENTAVO_PICTURE_TABLE);
    ASSERT_TRUE(in) << PENTAVO_PICTURE_TABLE;
    std::string strLine;
    // Counts the pictures that decoded, so that a table that is empty or split wrongly cannot pass
    // by checking nothing.
    int nChecked = 0;
    std::string strProblems;
    while (std::getline(in, strLine))
    {
        // name, source, width, height (units), packing; tab separated (assets/svg/pictures.py manifest)
        std::vector<std::string> vecFields;
        std::stringstream ss(strLine);
        for (std::string strField; std::getline(ss, strField, '\t');)
            vecFields.push_back(strField);
        // Blank and short lines are passed over without a problem being noted; only the count at
        // the end shows if too many were.
        if (vecFields.size() < 5) continue;
        Image image;
        // Only the exact word "scrambled" in the fifth field has the bytes unscrambled; any other
        // packing is decoded as it is.
        if (!Decode(ReadFile(BuiltPath(vecFields[0])), vecFields[4] == "scrambled", image))
        {
            strProblems += vecFields[0] + ": does not decode\n";
            continue;
        }
        ++nChecked;
        const float fUnitsW = std::stof(vecFields[2]), fUnitsH = std::stof(vecFields[3]);
        // Two conditions: the size is the rounded product, and dividing it by the density gives
        // the units back. At 1.5, 70 units make 105 pixels and return as 70; 35 units would round
        // from 52.5 to 53 and return as 35.33, which is reported.
        if (image.GetWidth() != static_cast<int>(std::lround(fUnitsW * fScale)) ||
            image.GetHeight() != static_cast<int>(std::lround(fUnitsH * fScale)))
            strProblems += vecFields[0] + ": " + std::to_string(image.GetWidth()) + "x" +
                           std::to_string(image.GetHeight()) + " pixels for " + vecFields[2] + "x" + vecFields[3] +
                           " units\n";
        // What the game sizes the picture by must come back to the table's units exactly.
        else if (static_cast<float>(image.GetWidth()) / fScale != fUnitsW ||
                 static_cast<float>(image.GetHeight()) / fScale != fUnitsH)
            strProblems += vecFields[0] + ": not a whole number of pixels at this density\n";
    }
    // 158 is the number of pictures the game names; the table may hold more.
    EXPECT_GE(nChecked, 158);
    EXPECT_TRUE(strProblems.empty()) << strProblems;
}
#endif

TEST(PictureAssets, StencilIsOpaqueWhereTheTutorialWindowOpens)
{
    const Image stencil = LoadShipped("block/stencil.png");
    ASSERT_FALSE(stencil.IsEmpty());
    int nOpaque = 0;
    for (int y = 0; y < stencil.GetHeight(); ++y)
        for (int x = 0; x < stencil.GetWidth(); ++x)
            nOpaque += Alpha(stencil, x, y) > 0.5f;
    // Evaluated from the left, so the multiplication by 9 comes before the whole-number division;
    // 9 / 10 on its own would be 0.
    EXPECT_GT(nOpaque, stencil.GetWidth() * stencil.GetHeight() * 9 / 10);
    // Exact equality works because a full alpha byte is 255 / 255 = 1. The centre may not be even
    // slightly transparent.
    EXPECT_EQ(Alpha(stencil, stencil.GetWidth() / 2, stencil.GetHeight() / 2), 1.0f);
}

// --- colour distance, as a player sees the ten pieces: mean colour in linear light, CIEDE2000 ---------------

namespace
{
using Vec3 = std::array<double, 3>;

// Turns an sRGB byte value into linear light from 0 to 1: 128 becomes about 0.216. Averages and
// the deficiency matrices need linear values; on the stored bytes they would give wrong colours.
double ToLinear(double v)
{
    v /= 255.0;
    // The curve is a straight line near black; byte values up to 10 fall on it.
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// Linear RGB to CIELAB by way of XYZ. X and Z are divided by the D65 white point, Y's being 1, so
// white comes out at about L = 100, a = b = 0.
Vec3 Lab(const Vec3& lin)
{
    const double X = (0.4124 * lin[0] + 0.3576 * lin[1] + 0.1805 * lin[2]) / 0.95047;
    const double Y = 0.2126 * lin[0] + 0.7152 * lin[1] + 0.0722 * lin[2];
    const double Z = (0.0193 * lin[0] + 0.1192 * lin[1] + 0.9505 * lin[2]) / 1.08883;
    // Below the limit a straight line replaces the cube root, which is too steep near 0. Black
    // gives f = 16 / 116 and so exactly L = 0.
    auto f = [](double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0; };
    return {116.0 * f(Y) - 16.0, 500.0 * (f(X) - f(Y)), 200.0 * (f(Y) - f(Z))};
}

double Deg(double r)
{
    return r * 180.0 / M_PI;
}
double Rad(double d)
{
    return d * M_PI / 180.0;
}

// The CIEDE2000 difference of two Lab colours, stored as L, a, b. Hue angles are kept in degrees
// and turned into radians only for the sines and cosines.
double DeltaE2000(const Vec3& a, const Vec3& b)
{
    const double C1 = std::hypot(a[1], a[2]), C2 = std::hypot(b[1], b[2]), Cm = (C1 + C2) / 2;
    // Stretches the a axis for dull colours: at chroma 0, G is 0.5 and a grows by half; for vivid
    // colours G goes towards 0.
    const double G = 0.5 * (1 - std::sqrt(std::pow(Cm, 7) / (std::pow(Cm, 7) + std::pow(25.0, 7))));
    const double a1 = a[1] * (1 + G), a2 = b[1] * (1 + G);
    const double C1p = std::hypot(a1, a[2]), C2p = std::hypot(a2, b[2]);
    // atan2 gives -180 to 180; adding 360 and taking the remainder brings it to 0 up to 360, so
    // -90 becomes 270. The wrap rules below expect that range.
    const double h1 = std::fmod(Deg(std::atan2(a[2], a1)) + 360.0, 360.0);
    const double h2 = std::fmod(Deg(std::atan2(b[2], a2)) + 360.0, 360.0);
    const double dL = b[0] - a[0], dC = C2p - C1p;
    double dh = 0;
    // Takes the short way round the colour circle: from 350 to 10 the plain difference is -340,
    // which becomes 20. A grey has no hue, so the difference then stays 0.
    if (C1p * C2p != 0) dh = std::abs(h2 - h1) <= 180 ? h2 - h1 : (h2 > h1 ? h2 - h1 - 360 : h2 - h1 + 360);
    const double dH = 2 * std::sqrt(C1p * C2p) * std::sin(Rad(dh / 2));
    const double Lm = (a[0] + b[0]) / 2, Cmp = (C1p + C2p) / 2;
    // The mean hue must wrap as well: for 350 and 10 the plain mean is 180, on the opposite side,
    // while (360 - 360) / 2 gives 0. If either colour is grey, the plain sum is kept.
    double hm = h1 + h2;
    if (C1p * C2p != 0)
        hm = std::abs(h1 - h2) <= 180 ? (h1 + h2) / 2 : (h1 + h2 < 360 ? (h1 + h2 + 360) / 2 : (h1 + h2 - 360) / 2);
    const double T = 1 - 0.17 * std::cos(Rad(hm - 30)) + 0.24 * std::cos(Rad(2 * hm)) +
                     0.32 * std::cos(Rad(3 * hm + 6)) - 0.20 * std::cos(Rad(4 * hm - 63));
    // Lightness counts in full at L = 50 and less towards black and white.
    const double SL = 1 + 0.015 * (Lm - 50) * (Lm - 50) / std::sqrt(20 + (Lm - 50) * (Lm - 50));
    const double SC = 1 + 0.045 * Cmp, SH = 1 + 0.015 * Cmp * T;
    // Links the chroma and hue differences for blues: the exponential peaks at a mean hue of 275
    // degrees and fades quickly on both sides. RT is negative for strong blues, so the last
    // product can lower the total.
    const double RT = -2 * std::sqrt(std::pow(Cmp, 7) / (std::pow(Cmp, 7) + std::pow(25.0, 7))) *
                      std::sin(Rad(60 * std::exp(-std::pow((hm - 275) / 25, 2))));
    return std::sqrt(std::pow(dL / SL, 2) + std::pow(dC / SC, 2) + std::pow(dH / SH, 2) + RT * (dC / SC) * (dH / SH));
}

// Mean linear colour over the cell's opaque pixels.
Vec3 MeanColour(const Image& image)
{
    Vec3 sum{0, 0, 0};
    int n = 0;
    const std::vector<uint8_t>& px = image.GetPixels();
    // Only pixels with alpha above 200 count, which keeps the soft rim out of the mean.
    for (size_t i = 0; i + 3 < px.size(); i += 4)
        if (px[i + 3] > 200)
        {
            for (int k = 0; k < 3; ++k)
                sum[static_cast<size_t>(k)] += ToLinear(px[i + static_cast<size_t>(k)]);
            ++n;
        }
    // Without a single opaque pixel n is 0; dividing by 1 instead leaves black rather than NaN.
    for (double& v : sum)
        v /= std::max(n, 1);
    return sum;
}

// Colour-vision deficiency simulation (Machado, Oliveira and Fernandes 2009, severity 1), in linear light.
const std::map<std::string, std::array<Vec3, 3>> kDeficiencies = {
    {"protan", {{{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}}},
    {"deutan", {{{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}}},
    {"tritan", {{{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}}}};
} // namespace

TEST(PictureAssets, PieceColoursStayApartForEveryColourVision)
{
    for (const char* szFolder : {"block/", "block/arcade/"})
    {
        std::vector<Vec3> vecMeans;
        for (int i = 1; i <= 10; ++i)
        {
            const Image image = LoadShipped(std::string(szFolder) + "block_" + std::to_string(i) + ".png");
            ASSERT_FALSE(image.IsEmpty());
            vecMeans.push_back(MeanColour(image));
        }
        // Returns the smallest difference among the 45 pairs of pieces, as seen through the given
        // matrix; a null pointer means normal colour vision.
        auto worst = [&](const std::array<Vec3, 3>* pMatrix)
        {
            std::vector<Vec3> vecLab;
            for (const Vec3& m : vecMeans)
            {
                Vec3 v = m;
                // Each row is computed from the untouched m, not from v, whose channels are being
                // overwritten. The rows have negative and large factors: pure green gives 1.052583
                // in the first protan row, so results are clamped to what a screen can show.
                if (pMatrix)
                    for (size_t k = 0; k < 3; ++k)
                        v[k] = std::clamp((*pMatrix)[k][0] * m[0] + (*pMatrix)[k][1] * m[1] + (*pMatrix)[k][2] * m[2],
                                          0.0, 1.0);
                vecLab.push_back(Lab(v));
            }
            double d = 1e9;
            // Starting j at i + 1 leaves out a colour paired with itself, whose distance of 0
            // would always win.
            for (size_t i = 0; i < vecLab.size(); ++i)
                for (size_t j = i + 1; j < vecLab.size(); ++j)
                    d = std::min(d, DeltaE2000(vecLab[i], vecLab[j]));
            return d;
        };
        // Each folder is judged on its own, as pieces of different folders are never compared.
        // Simulated deficiencies get the lower limit of 12, since they bring colours closer
        // together.
        EXPECT_GE(worst(nullptr), 20.0) << szFolder;
        for (const auto& [strName, matrix] : kDeficiencies)
            EXPECT_GE(worst(&matrix), 12.0) << szFolder << " " << strName;
    }
}
