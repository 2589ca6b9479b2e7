#include "engine/render/Image.h"
#include "RenderTestFiles.h"
#include "engine/render/ImageLoader.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <thread>

// Lossless files give back every byte, the colour under transparent pixels included (straight alpha).
TEST(Image, DecodesLosslessPixelsExactly)
{
    auto vecPixels = PatternPixels(37, 19);
    for (size_t i = 0; i < vecPixels.size(); i += 4 * 5)
        vecPixels[i + 3] = static_cast<uint8_t>(i % 3 == 0 ? 0 : 128);
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> vecFiles = {
        {"png", EncodePng(vecPixels, 37, 19)},
        {"webp", EncodeWebp(vecPixels, 37, 19)},
    };
    for (const auto& [szName, vecFile] : vecFiles)
    {
        SCOPED_TRACE(szName);
        Image image;
        ASSERT_TRUE(image.InitWithBytes(vecFile.data(), vecFile.size())) << image.GetError();
        EXPECT_EQ(image.GetWidth(), 37);
        EXPECT_EQ(image.GetHeight(), 19);
        EXPECT_EQ(image.GetPixels(), vecPixels);
    }
}

namespace
{
// A 24x16 JPEG of one flat colour (which survives compression within a few levels).
std::vector<uint8_t> FlatJpeg(JpegOptions opt = {})
{
    return EncodeJpeg(FlatPixels(24, 16, 200, 100, 50), 24, 16, opt);
}
} // namespace

// Every kind of JPEG comes out as straight RGBA, decoded on worker threads side by side as the loader does.
TEST(Image, DecodesJpegKindsOnWorkerThreads)
{
    struct Case
    {
        const char* szName;
        JpegOptions opt;
        uint8_t r, g, b;
    };
    const std::vector<Case> vecCases = {
        {"baseline colour", {}, 200, 100, 50},
        {"progressive", {.bProgressive = true}, 200, 100, 50},
        {"grey", {.bGray = true}, 200, 200, 200},
        {"cmyk", {.bCmyk = true}, 200, 100, 50},
    };
    std::vector<std::vector<uint8_t>> vecFiles;
    for (const Case& c : vecCases)
        vecFiles.push_back(FlatJpeg(c.opt));
    std::vector<Image> vecImages(vecCases.size());
    std::vector<int> vecOk(vecCases.size(), 0);
    std::vector<std::thread> vecWorkers;
    for (size_t i = 0; i < vecCases.size(); ++i)
        vecWorkers.emplace_back([&, i]
                                { vecOk[i] = vecImages[i].InitWithBytes(vecFiles[i].data(), vecFiles[i].size()); });
    for (std::thread& worker : vecWorkers)
        worker.join();
    for (size_t i = 0; i < vecCases.size(); ++i)
    {
        const Case& c = vecCases[i];
        const Image& image = vecImages[i];
        SCOPED_TRACE(c.szName);
        ASSERT_TRUE(vecOk[i]) << image.GetError();
        ASSERT_EQ(image.GetWidth(), 24);
        ASSERT_EQ(image.GetHeight(), 16);
        const uint8_t* p = &image.GetPixels()[(8 * 24 + 12) * 4];
        EXPECT_NEAR(p[0], c.r, 4);
        EXPECT_NEAR(p[1], c.g, 4);
        EXPECT_NEAR(p[2], c.b, 4);
        EXPECT_EQ(p[3], 255);
    }
}

TEST(Image, RejectsBadBytesWithAReason)
{
    const auto vecPng = EncodePng(PatternPixels(8, 8), 8, 8);
    const auto vecJpeg = FlatJpeg();
    const auto vecWebp = EncodeWebp(PatternPixels(8, 8), 8, 8);
    const auto cut = [](const std::vector<uint8_t>& vec, size_t nKeep)
    { return std::vector<uint8_t>(vec.begin(), vec.begin() + static_cast<long>(std::min(nKeep, vec.size()))); };
    struct Case
    {
        const char* szName;
        std::vector<uint8_t> vecBytes;
    };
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
        {"webp signature only", cut(vecWebp, 12)},
        {"webp cut in the middle", cut(vecWebp, vecWebp.size() / 2)},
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

namespace
{
void PutBigEndian(std::vector<uint8_t>& vec, size_t nAt, uint32_t nValue, int nBytes)
{
    for (int i = 0; i < nBytes; ++i)
        vec[nAt + static_cast<size_t>(i)] = static_cast<uint8_t>(nValue >> (8 * (nBytes - 1 - i)));
}

// A small PNG whose header declares another size (the header's checksum made right, so only the size is wrong).
std::vector<uint8_t> PngDeclaring(uint32_t nW, uint32_t nH)
{
    std::vector<uint8_t> vec = EncodePng(PatternPixels(16, 16), 16, 16);
    PutBigEndian(vec, 16, nW, 4); // after the signature, the chunk length and "IHDR"
    PutBigEndian(vec, 20, nH, 4);
    PutBigEndian(vec, 29, static_cast<uint32_t>(crc32(0, vec.data() + 12, 17)), 4);
    return vec;
}

// A small JPEG whose frame header declares another size: the decoder takes the missing data for damage and would
// fill the whole declared picture with grey.
std::vector<uint8_t> JpegDeclaring(uint16_t nW, uint16_t nH)
{
    std::vector<uint8_t> vec = FlatJpeg();
    for (size_t i = 2; i + 9 < vec.size(); ++i)
        if (vec[i] == 0xff && (vec[i + 1] == 0xc0 || vec[i + 1] == 0xc2))
        {
            PutBigEndian(vec, i + 5, nH, 2); // marker, length, precision, then height and width
            PutBigEndian(vec, i + 7, nW, 2);
            return vec;
        }
    ADD_FAILURE() << "no frame header in the JPEG";
    return vec;
}

// A small lossless WebP whose header declares another size (the format holds at most 16384 a side).
std::vector<uint8_t> WebpDeclaring(uint32_t nW, uint32_t nH)
{
    std::vector<uint8_t> vec = EncodeWebp(PatternPixels(16, 16), 16, 16);
    // "RIFF", size, "WEBP", "VP8L", chunk size, the 0x2f signature, then 14 bits of width - 1 and of height - 1.
    if (vec.size() < 25 || std::memcmp(vec.data() + 12, "VP8L", 4) != 0 || vec[20] != 0x2f)
    {
        ADD_FAILURE() << "not a plain lossless WebP";
        return vec;
    }
    uint32_t nBits = 0;
    for (int i = 0; i < 4; ++i)
        nBits |= static_cast<uint32_t>(vec[21 + static_cast<size_t>(i)]) << (8 * i);
    nBits = (nBits & ~0x0fffffffu) | ((nW - 1) & 0x3fffu) | (((nH - 1) & 0x3fffu) << 14);
    for (int i = 0; i < 4; ++i)
        vec[21 + static_cast<size_t>(i)] = static_cast<uint8_t>(nBits >> (8 * i));
    return vec;
}

long ResidentKilobytes()
{
    std::ifstream statm("/proc/self/statm");
    long nPages = 0, nResident = 0;
    statm >> nPages >> nResident;
    return nResident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Restores the default limit, whatever a test set.
struct MaxSideGuard
{
    ~MaxSideGuard() { Image::SetMaxTextureSide(0); }
};
} // namespace

// A header that declares more than a texture holds is refused with a line that says so, whatever the data.
TEST(Image, RefusesPicturesDeclaringMoreThanATextureHolds)
{
    MaxSideGuard guard;
    Image::SetMaxTextureSide(0);
    ASSERT_EQ(Image::GetMaxTextureSide(), 4096) << "no GL context has told us: the smallest phones' limit";
    struct Case
    {
        const char* szName;
        std::vector<uint8_t> vecBytes;
        const char* szDeclared;
    };
    const std::vector<Case> vecCases = {
        {"png, both sides", PngDeclaring(20000, 20000), "PNG declares 20000x20000 pixels"},
        {"png, one side", PngDeclaring(4097, 16), "PNG declares 4097x16 pixels"},
        {"jpeg, both sides", JpegDeclaring(20000, 20000), "JPEG declares 20000x20000 pixels"},
        {"jpeg, one side", JpegDeclaring(16, 5000), "JPEG declares 16x5000 pixels"},
        {"webp, both sides", WebpDeclaring(16384, 16384), "WebP declares 16384x16384 pixels"},
    };
    for (const Case& c : vecCases)
    {
        SCOPED_TRACE(c.szName);
        Image image;
        EXPECT_FALSE(image.InitWithBytes(c.vecBytes.data(), c.vecBytes.size()));
        EXPECT_TRUE(image.IsEmpty());
        EXPECT_NE(image.GetError().find(c.szDeclared), std::string::npos) << image.GetError();
        EXPECT_NE(image.GetError().find("(4096x4096)"), std::string::npos) << image.GetError();
    }
}

// The refusal comes from the header alone: decoding the 20000x20000 files (and the largest WebP) in a child process
// leaves its peak resident memory where it started, not gigabytes higher.
TEST(Image, RefusesAHugeDeclaredPictureBeforeAllocatingIt)
{
    const std::vector<uint8_t> vecPng = PngDeclaring(20000, 20000);
    const std::vector<uint8_t> vecJpeg = JpegDeclaring(20000, 20000);
    const std::vector<uint8_t> vecWebp = WebpDeclaring(16384, 16384);
    ASSERT_LT(vecJpeg.size(), 4096u);
    const long nBefore = ResidentKilobytes();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        Image png, jpeg, webp;
        const bool bRefused = !png.InitWithBytes(vecPng.data(), vecPng.size()) &&
                              !jpeg.InitWithBytes(vecJpeg.data(), vecJpeg.size()) &&
                              !webp.InitWithBytes(vecWebp.data(), vecWebp.size());
        _exit(bRefused ? 0 : 1);
    }
    int nStatus = 0;
    rusage usage{};
    ASSERT_EQ(wait4(pid, &nStatus, 0, &usage), pid);
    ASSERT_TRUE(WIFEXITED(nStatus));
    EXPECT_EQ(WEXITSTATUS(nStatus), 0) << "every picture should have been refused";
    // A 20000x20000 picture is 1.6 GB of RGBA; 64 MB leaves room for the decoders' own tables.
    EXPECT_LT(usage.ru_maxrss - nBefore, 64 * 1024) << "peak " << usage.ru_maxrss << " KB, " << nBefore << " KB before";
}

// Once the renderer knows its context's limit, pictures up to it load; a driver's claim beyond any sane texture
// is not trusted.
TEST(Image, TheRenderersLimitReplacesTheDefault)
{
    MaxSideGuard guard;
    Image::SetMaxTextureSide(8192);
    const std::vector<uint8_t> vecWide = EncodePng(PatternPixels(5000, 2), 5000, 2);
    Image wide;
    EXPECT_TRUE(wide.InitWithBytes(vecWide.data(), vecWide.size())) << wide.GetError();
    EXPECT_EQ(wide.GetWidth(), 5000);
    const std::vector<uint8_t> vecTooWide = PngDeclaring(8193, 16);
    Image tooWide;
    EXPECT_FALSE(tooWide.InitWithBytes(vecTooWide.data(), vecTooWide.size()));
    EXPECT_NE(tooWide.GetError().find("(8192x8192)"), std::string::npos) << tooWide.GetError();

    Image::SetMaxTextureSide(1 << 20);
    EXPECT_EQ(Image::GetMaxTextureSide(), 16384);
}
