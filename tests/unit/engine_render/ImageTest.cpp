/*
 * Checks decoding of PNG and JPEG bytes held in memory, the refusal of damaged ones with a reason,
 * and loading of plain and scrambled files from a temporary asset directory. The inputs are
 * encoded on the spot from known pixels, so results can be compared with the source: exactly for
 * PNG, within a tolerance for JPEG. The loader tests write a file first and then read it back by
 * its relative name.
 */
#include "engine/render/Image.h"
#include "engine/render/ImageLoader.h"
#include "RenderTestFiles.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <thread>

TEST(Image, DecodesPngPixelsExactly)
{
    // PNG is lossless, so the whole buffer can be compared. Width and height differ, so swapping
    // them would be noticed.
    const auto vecPixels = PatternPixels(37, 19);
    const auto vecPng = EncodePng(vecPixels, 37, 19);
    Image image;
    ASSERT_TRUE(image.InitWithBytes(vecPng.data(), vecPng.size())) << image.GetError();
    EXPECT_EQ(image.GetWidth(), 37);
    EXPECT_EQ(image.GetHeight(), 19);
    EXPECT_EQ(image.GetPixels(), vecPixels);
}

namespace
{
// A 24x16 JPEG of one flat colour (which survives compression within a few levels).
std::vector<uint8_t> FlatJpeg()
{
    SDL_Surface* pSurface = SDL_CreateRGBSurfaceWithFormat(0, 24, 16, 32, SDL_PIXELFORMAT_RGBA32);
    EXPECT_NE(pSurface, nullptr);
    // The function returns a value, so a fatal ASSERT cannot be used in it. A failure is recorded
    // and an empty vector returned, which callers have to cope with.
    if (pSurface == nullptr) return {};
    SDL_FillRect(pSurface, nullptr, SDL_MapRGBA(pSurface->format, 200, 100, 50, 255));
    // Ample room: the raw picture is 24 * 16 * 4 = 1536 bytes. The buffer is trimmed to the real
    // size below.
    std::vector<uint8_t> vecJpeg(64 * 1024);
    SDL_RWops* pRw = SDL_RWFromMem(vecJpeg.data(), static_cast<int>(vecJpeg.size()));
    // The 0 leaves the stream open after saving, because its position is then read as the length
    // of the JPEG. Closing it has to come after that.
    EXPECT_EQ(IMG_SaveJPG_RW(pSurface, pRw, 0, 95), 0) << IMG_GetError();
    vecJpeg.resize(static_cast<size_t>(SDL_RWtell(pRw)));
    SDL_RWclose(pRw);
    SDL_FreeSurface(pSurface);
    return vecJpeg;
}
} // namespace

TEST(Image, DecodesJpegOnAWorkerThread)
{
    const std::vector<uint8_t> vecJpeg = FlatJpeg();
    ASSERT_GT(vecJpeg.size(), 100u);

    Image image;
    bool bOk = false;
    // The worker writes bOk and image by reference with no lock. The join is what makes it valid
    // to read them afterwards.
    std::thread worker([&] { bOk = image.InitWithBytes(vecJpeg.data(), vecJpeg.size()); });
    worker.join();
    ASSERT_TRUE(bOk) << image.GetError();
    ASSERT_EQ(image.GetWidth(), 24);
    ASSERT_EQ(image.GetHeight(), 16);
    // Four bytes per pixel, rows without gaps: row 8, column 12 is pixel 204, at byte 816. JPEG
    // stores no alpha, so that channel is exactly 255 while the colours may drift.
    const uint8_t* p = &image.GetPixels()[(8 * 24 + 12) * 4];
    EXPECT_NEAR(p[0], 200, 4);
    EXPECT_NEAR(p[1], 100, 4);
    EXPECT_NEAR(p[2], 50, 4);
    EXPECT_EQ(p[3], 255);
}

TEST(Image, RejectsBadBytesWithAReason)
{
    const auto vecPng = EncodePng(PatternPixels(8, 8), 8, 8);
    const auto vecJpeg = FlatJpeg();
    // The min also covers a subtraction that wraps: if FlatJpeg returned nothing, size() - 2 would
    // be a huge number, and the cut still yields an empty vector.
    const auto cut = [](const std::vector<uint8_t>& vec, size_t nKeep)
    { return std::vector<uint8_t>(vec.begin(), vec.begin() + static_cast<long>(std::min(nKeep, vec.size()))); };
    struct Case
    {
        const char* szName;
        std::vector<uint8_t> vecBytes;
    };
    // Cutting 20 bytes from the PNG removes the 12-byte end chunk, the 4-byte checksum before it
    // and 4 bytes of picture data. The JPEG end marker is two bytes long, so the last case lacks
    // just that.
    std::vector<Case> vecCases = {
        {"empty", {}},
        {"garbage", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"truncated png", cut(vecPng, vecPng.size() / 2)},
        {"png cut inside its last data chunk", cut(vecPng, vecPng.size() - 20)},
        {"png signature only", cut(vecPng, 8)},
        {"jpeg signature only", {0xff, 0xd8, 0xff, 0xe0, 0, 0}},
        // The decoder alone would give a grey-filled picture for these.
        {"jpeg cut in the middle", cut(vecJpeg, vecJpeg.size() * 2 / 3)},
        {"jpeg without its end marker", cut(vecJpeg, vecJpeg.size() - 2)},
    };
    for (const Case& c : vecCases)
    {
        SCOPED_TRACE(c.szName);
        Image image;
        EXPECT_FALSE(image.InitWithBytes(c.vecBytes.data(), c.vecBytes.size()));
        EXPECT_TRUE(image.IsEmpty());
        EXPECT_FALSE(image.GetError().empty());
    }
    // Zero padding after the end marker is still a whole picture.
    std::vector<uint8_t> vecPadded = vecJpeg;
    // Shows that the check for the end marker must not insist on it being the very last two bytes.
    vecPadded.resize(vecPadded.size() + 16, 0);
    Image padded;
    EXPECT_TRUE(padded.InitWithBytes(vecPadded.data(), vecPadded.size())) << padded.GetError();
}

// Stored pictures shorter than the scramble extent, exactly as long, and longer all come back intact.
TEST(ImageLoader, LoadScrambledRestoresFilesOfEveryLengthAroundTheExtent)
{
    TempAssetDir dir;
    struct Case
    {
        const char* szName;
        int nW, nH;
        std::vector<uint8_t> vecPixels;
        size_t nPadTo; // 0: as encoded; otherwise zero bytes after the PNG's end up to this length
    };
    // Noise hardly compresses, which keeps the 64x64 file longer than the extent. The 2x2 picture
    // encodes to less than the extent, and zero padding brings the second case to exactly that
    // length.
    std::vector<Case> vecCases = {
        {"shorter", 2, 2, PatternPixels(2, 2), 0},
        {"exactly the extent", 2, 2, PatternPixels(2, 2), kScrambleExtent},
        {"longer", 64, 64, NoisePixels(64, 64, 3), 0},
    };
    for (Case& c : vecCases)
    {
        SCOPED_TRACE(c.szName);
        std::vector<uint8_t> vecFile = EncodePng(c.vecPixels, c.nW, c.nH);
        if (c.nPadTo)
        {
            // Without this, resize could cut the PNG short instead of padding it.
            ASSERT_LT(vecFile.size(), c.nPadTo);
            vecFile.resize(c.nPadTo, 0);
        }
        // Makes sure each case really lands on its side of the extent. If the encoder or
        // kScrambleExtent changed, the test would stop here instead of quietly covering the same
        // length twice.
        const int nExpectedOrder = c.nW == 64 ? 1 : (c.nPadTo ? 0 : -1); // longer, exact, shorter
        const int nOrder = vecFile.size() < kScrambleExtent ? -1 : (vecFile.size() == kScrambleExtent ? 0 : 1);
        ASSERT_EQ(nOrder, nExpectedOrder) << vecFile.size() << " bytes";
        const std::string strName = std::string("len/") + c.szName + ".png";
        // The last argument asks for the scrambled form on disk, which LoadScrambled has to undo.
        dir.Write(strName, vecFile, true);
        auto pImage = ImageLoader::LoadScrambled(strName);
        ASSERT_NE(pImage, nullptr);
        EXPECT_EQ(pImage->GetPixels(), c.vecPixels);
    }
}

TEST(ImageLoader, LoadScrambledUnscramblesAndPlainDoesNot)
{
    TempAssetDir dir;
    const auto vecPixels = PatternPixels(40, 30);
    dir.Write("pic/scrambled.png", EncodePng(vecPixels, 40, 30), true);

    auto pImage = ImageLoader::LoadScrambled("pic/scrambled.png");
    ASSERT_NE(pImage, nullptr);
    EXPECT_EQ(pImage->GetPixels(), vecPixels);

    // Capturing starts after the successful load, so the total of two at the end stands for one
    // line per failed load, each naming its file.
    LogCapture log;
    EXPECT_EQ(ImageLoader::LoadPlain("pic/scrambled.png"), nullptr) << "a scrambled file is not a PNG as it is";
    EXPECT_EQ(log.Count("pic/scrambled.png"), 1);
    EXPECT_EQ(ImageLoader::LoadScrambled("pic/absent.png"), nullptr);
    EXPECT_EQ(log.Count("pic/absent.png"), 1);
    EXPECT_EQ(log.Lines().size(), 2u);
}
