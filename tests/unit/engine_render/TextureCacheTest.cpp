#include "engine/render/TextureCache.h"
#include "RenderTestFiles.h"

#include "engine/store/FileUtils.h"

#include <atomic>
#include <chrono>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace
{
class TextureCacheTest : public ::testing::Test
{
protected:
    void SetUp() override { TextureCache::GetInstance().RemoveAllTextures(); }
    void TearDown() override
    {
        TextureCache::GetInstance().FinishAsync();
        TextureCache::GetInstance().RemoveAllTextures();
        TextureCache::GetInstance().SetFileContentScale(1.0f);
    }
    TempAssetDir m_dir;
};
} // namespace

TEST_F(TextureCacheTest, AddImageCachesByFullPathWithoutGL)
{
    TextureCache& cache = TextureCache::GetInstance();
    const std::string strFull = m_dir.Write("a/pic.png", EncodePng(PatternPixels(12, 34), 12, 34), false);
    Texture* pTexture = cache.AddImage("a/pic.png");
    ASSERT_NE(pTexture, nullptr);
    EXPECT_EQ(pTexture->GetSize(), Size(12, 34));
    EXPECT_EQ(pTexture->GetName(), 0u) << "no GL name without a context";
    EXPECT_EQ(pTexture->GetPath(), strFull);
    EXPECT_EQ(cache.AddImage(strFull), pTexture) << "the full path finds the same texture";
    EXPECT_EQ(cache.GetTextureForKey("a/pic.png"), pTexture);
    EXPECT_EQ(cache.GetTextureForKey(strFull), pTexture);
    EXPECT_EQ(cache.GetTextureCount(), 1u);

    Image image;
    ASSERT_TRUE(image.InitWithRawRGBA(2, 3, std::vector<uint8_t>(24, 9)));
    Texture* pKeyed = cache.AddImage(image, "some/key");
    ASSERT_NE(pKeyed, nullptr);
    EXPECT_EQ(cache.GetTextureForKey("some/key"), pKeyed);
    EXPECT_EQ(cache.AddImage(image, "some/key"), pKeyed) << "an existing key keeps its texture";
}

TEST_F(TextureCacheTest, AddImageOfMissingOrCorruptFileLogsOnceAndGivesNull)
{
    m_dir.Write("bad.png", {0x89, 'P', 'N', 'G', 1, 2, 3}, false);
    LogCapture log;
    EXPECT_EQ(TextureCache::GetInstance().AddImage("nothing.png"), nullptr);
    EXPECT_EQ(TextureCache::GetInstance().AddImage("bad.png"), nullptr);
    EXPECT_EQ(log.Count("nothing.png"), 1);
    EXPECT_EQ(log.Count("bad.png"), 1);
    EXPECT_EQ(TextureCache::GetInstance().GetTextureCount(), 0u);
}

// A scrambled picture whose preload failed: later plain uses (sprites made from its name) neither read it again
// nor add lines, and a second preload of it is answered from memory.
TEST_F(TextureCacheTest, APictureThatFailedOnceIsNotReadAgain)
{
    TextureCache& cache = TextureCache::GetInstance();
    const auto vecPng = EncodePng(PatternPixels(16, 16), 16, 16);
    m_dir.Write("cut.png", std::vector<uint8_t>(vecPng.begin(), vecPng.begin() + static_cast<long>(vecPng.size() / 2)),
                true);
    LogCapture log;
    int nNull = 0;
    for (int i = 0; i < 2; ++i)
        cache.AddImageAsync("cut.png", [&nNull](Texture* p) { nNull += p == nullptr; });
    cache.FinishAsync();
    EXPECT_EQ(nNull, 2);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(cache.AddImage("cut.png"), nullptr);
    cache.AddImageAsync("cut.png", [&nNull](Texture* p) { nNull += p == nullptr; });
    cache.FinishAsync();
    EXPECT_EQ(nNull, 3);
    EXPECT_EQ(log.Count("cut.png"), 1);
    EXPECT_EQ(log.Count("neither a PNG nor a JPEG"), 0);
    // A fresh cache (the tests' RemoveAllTextures) reads the file again.
    cache.RemoveAllTextures();
    EXPECT_EQ(cache.AddImage("cut.png"), nullptr);
    EXPECT_EQ(log.Count("cut.png"), 2);
}

// The loader's whole contract in one run: unscrambled decode, missing and corrupt files yield nullptr with one log
// line each, and callbacks run only from PumpAsync, in request order, although the first file is by far the
// slowest to decode.
TEST_F(TextureCacheTest, AsyncDeliversInRequestOrderFromPumpOnly)
{
    TextureCache& cache = TextureCache::GetInstance();
    m_dir.Write("slow.png", EncodePng(NoisePixels(1024, 1024, 1), 1024, 1024), true);
    m_dir.Write("fast.png", EncodePng(PatternPixels(3, 5), 3, 5), true);
    // Short enough to be scrambled over its whole length: still decodes.
    m_dir.Write("tiny.png", EncodePng(PatternPixels(1, 1), 1, 1), true);
    m_dir.Write("corrupt.png", NoisePixels(50, 1, 7), true);
    m_dir.Write("plain.png", EncodePng(PatternPixels(4, 4), 4, 4), false);

    const std::vector<std::string> vecRequests = {"slow.png", "missing.png", "fast.png", "corrupt.png",
                                                  "tiny.png", "plain.png"};
    std::vector<std::pair<std::string, Texture*>> vecDone;
    LogCapture log;
    for (const auto& strPath : vecRequests)
        cache.AddImageAsync(strPath, [&vecDone, strPath](Texture* p) { vecDone.emplace_back(strPath, p); });
    EXPECT_EQ(cache.GetPendingAsyncCount(), vecRequests.size());

    cache.WaitForAsyncWork();
    EXPECT_TRUE(vecDone.empty()) << "callbacks run only from PumpAsync";
    EXPECT_EQ(cache.GetPendingAsyncCount(), vecRequests.size());

    cache.PumpAsync();
    EXPECT_EQ(cache.GetPendingAsyncCount(), 0u);
    ASSERT_EQ(vecDone.size(), vecRequests.size());
    for (size_t i = 0; i < vecRequests.size(); ++i)
        EXPECT_EQ(vecDone[i].first, vecRequests[i]) << "position " << i;

    ASSERT_NE(vecDone[0].second, nullptr);
    EXPECT_EQ(vecDone[0].second->GetSize(), Size(1024, 1024));
    EXPECT_EQ(vecDone[1].second, nullptr);
    ASSERT_NE(vecDone[2].second, nullptr);
    EXPECT_EQ(vecDone[2].second->GetSize(), Size(3, 5));
    EXPECT_EQ(vecDone[3].second, nullptr);
    ASSERT_NE(vecDone[4].second, nullptr);
    EXPECT_EQ(vecDone[4].second->GetSize(), Size(1, 1));
    EXPECT_EQ(vecDone[5].second, nullptr) << "the asynchronous loader always unscrambles";

    EXPECT_EQ(cache.GetTextureForKey(m_dir.FullPath("fast.png")), vecDone[2].second) << "cached under the full path";
    EXPECT_EQ(log.Count("missing.png"), 1);
    EXPECT_EQ(log.Count("corrupt.png"), 1);
    EXPECT_EQ(log.Count("plain.png"), 1);
    EXPECT_EQ(log.Lines().size(), 3u);
}

TEST_F(TextureCacheTest, AsyncRequestsFromCallbacksAndCachedFilesKeepOrder)
{
    TextureCache& cache = TextureCache::GetInstance();
    m_dir.Write("one.png", EncodePng(PatternPixels(6, 6), 6, 6), true);
    m_dir.Write("two.png", EncodePng(PatternPixels(7, 7), 7, 7), true);
    Image image;
    ASSERT_TRUE(image.InitWithRawRGBA(1, 1, {1, 2, 3, 4}));
    Texture* pPreloaded = cache.AddImage(image, m_dir.FullPath("two.png"));

    std::vector<std::string> vecOrder;
    Texture* pTwo = nullptr;
    cache.AddImageAsync("one.png", [&](Texture* p) {
        vecOrder.push_back("one");
        EXPECT_NE(p, nullptr);
        cache.AddImageAsync("one.png", [&vecOrder, p](Texture* pAgain) {
            vecOrder.push_back("one again");
            EXPECT_EQ(pAgain, p) << "a second request for a cached file gives the cached texture";
        });
    });
    cache.AddImageAsync("two.png", [&](Texture* p) {
        vecOrder.push_back("two");
        pTwo = p;
    });
    cache.FinishAsync();
    EXPECT_EQ(vecOrder, (std::vector<std::string>{"one", "two", "one again"}));
    EXPECT_EQ(pTwo, pPreloaded) << "a texture already in the cache is not decoded again";
    EXPECT_EQ(cache.GetPendingAsyncCount(), 0u);
}

// A prefetch decodes ahead and caches nothing; the later request takes that decode (the file changed on disk in
// between, and the request still gets the picture read at prefetch time), keeps request order, and a prefetched
// failure is logged once, when its request is delivered.
TEST_F(TextureCacheTest, PrefetchedPicturesAreTakenByTheirRequestsInOrder)
{
    TextureCache& cache = TextureCache::GetInstance();
    m_dir.Write("early.png", EncodePng(PatternPixels(8, 4), 8, 4), true);
    m_dir.Write("corrupt.png", NoisePixels(50, 1, 7), true);
    m_dir.Write("late.png", EncodePng(PatternPixels(2, 9), 2, 9), true);
    LogCapture log;
    cache.PrefetchAsync({"early.png", "missing.png", "corrupt.png"});
    cache.WaitForAsyncWork();
    EXPECT_EQ(cache.GetTextureForKey("early.png"), nullptr) << "a prefetch caches nothing";
    EXPECT_EQ(cache.GetPendingAsyncCount(), 0u);
    EXPECT_TRUE(log.Lines().empty()) << "nothing is said before the request";
    m_dir.Write("early.png", EncodePng(PatternPixels(5, 5), 5, 5), true);

    const std::vector<std::string> vecRequests = {"late.png", "early.png", "missing.png", "corrupt.png"};
    std::vector<std::pair<std::string, Texture*>> vecDone;
    for (const auto& strPath : vecRequests)
        cache.AddImageAsync(strPath, [&vecDone, strPath](Texture* p) { vecDone.emplace_back(strPath, p); });
    cache.FinishAsync();
    ASSERT_EQ(vecDone.size(), vecRequests.size());
    for (size_t i = 0; i < vecRequests.size(); ++i)
        EXPECT_EQ(vecDone[i].first, vecRequests[i]) << "position " << i;
    ASSERT_NE(vecDone[0].second, nullptr);
    EXPECT_EQ(vecDone[0].second->GetSize(), Size(2, 9));
    ASSERT_NE(vecDone[1].second, nullptr);
    EXPECT_EQ(vecDone[1].second->GetSize(), Size(8, 4)) << "the prefetched decode, not a second read";
    EXPECT_EQ(cache.GetTextureForKey(m_dir.FullPath("early.png")), vecDone[1].second);
    EXPECT_EQ(vecDone[2].second, nullptr);
    EXPECT_EQ(vecDone[3].second, nullptr);
    EXPECT_EQ(log.Count("missing.png"), 1);
    EXPECT_EQ(log.Count("corrupt.png"), 1);
    EXPECT_EQ(log.Lines().size(), 2u);
}

TEST(TextureContentScale, ParsesOnlyAPlainNumberInRange)
{
    const struct
    {
        const char* szText;
        float fScale; // 0: no usable scale
    } cases[] = {
        {"1.5\n", 1.5f},
        {"# pixels per unit\n\n  2 \r\n", 2.0f}, // comments, blank lines and blanks around the number
        {"1", 1.0f},
        {"8", 8.0f},
        {"", 0.0f},
        {"# only a comment\n", 0.0f},
        {"1.5x\n", 0.0f},  // trailing junk
        {"1 5\n", 0.0f},   // two numbers
        {"abc\n", 0.0f},
        {"0\n", 0.0f},     // would make every picture infinitely large
        {"-1.5\n", 0.0f},
        {"8.5\n", 0.0f},   // beyond any screen
        {"nan\n", 0.0f},
        {"inf\n", 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(TextureCache::ParseContentScale(c.szText), c.fScale) << '"' << c.szText << '"';
}

// A texture's units are its pixels over its scale; a bad scale never makes a picture vanish or explode.
TEST(TextureContentScale, SizeInUnitsIsPixelsOverTheScale)
{
    const struct
    {
        float fSet;
        float fKept;
        Size szUnits;
    } cases[] = {{1.0f, 1.0f, Size(120, 105)}, {1.5f, 1.5f, Size(80, 70)}, {3.0f, 3.0f, Size(40, 35)},
                 {0.0f, 1.0f, Size(120, 105)}, {-2.0f, 1.0f, Size(120, 105)},
                 {std::numeric_limits<float>::quiet_NaN(), 1.0f, Size(120, 105)}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fSet);
        Texture texture("cell", 120, 105);
        texture.SetContentScale(c.fSet);
        EXPECT_FLOAT_EQ(texture.GetContentScale(), c.fKept);
        EXPECT_EQ(texture.GetSize(), c.szUnits);
        EXPECT_EQ(texture.GetPixelWidth(), 120);
        EXPECT_EQ(texture.GetPixelHeight(), 105);
    }
}

// The scale file reaches every way a picture comes from the tree: AddImage by path and the asynchronous loader
// (the scale in force when the request was made); pictures a caller decodes itself take the scale it passes.
TEST_F(TextureCacheTest, TheTreeScaleFileSizesPicturesLoadedFromFiles)
{
    TextureCache& cache = TextureCache::GetInstance();
    m_dir.Write("plain.png", EncodePng(PatternPixels(60, 30), 60, 30), false);
    m_dir.Write("scrambled.png", EncodePng(PatternPixels(90, 45), 90, 45), true);

    LogCapture quiet;
    EXPECT_FLOAT_EQ(cache.LoadContentScaleFile(TextureCache::kContentScaleFile), 1.0f);
    EXPECT_EQ(quiet.Lines().size(), 0u) << "a tree without the file is art at one pixel per unit";

    m_dir.Write(TextureCache::kContentScaleFile, {'1', '.', '5', '\n'}, false);
    EXPECT_FLOAT_EQ(cache.LoadContentScaleFile(TextureCache::kContentScaleFile), 1.5f);
    EXPECT_FLOAT_EQ(cache.GetFileContentScale(), 1.5f);

    Texture* pPlain = cache.AddImage("plain.png");
    ASSERT_NE(pPlain, nullptr);
    EXPECT_EQ(pPlain->GetSize(), Size(40, 20));

    Texture* pAsync = nullptr;
    cache.AddImageAsync("scrambled.png", [&](Texture* p) { pAsync = p; });
    cache.SetFileContentScale(3.0f); // too late for the request already made
    cache.FinishAsync();
    ASSERT_NE(pAsync, nullptr);
    EXPECT_EQ(pAsync->GetSize(), Size(60, 30));

    Image image;
    ASSERT_TRUE(image.InitWithRawRGBA(6, 3, std::vector<uint8_t>(72, 9)));
    EXPECT_EQ(cache.AddImage(image, "made", cache.GetFileContentScale())->GetSize(), Size(2, 1));
    EXPECT_EQ(cache.AddImage(image, "made at one")->GetSize(), Size(6, 3));

    m_dir.Write(TextureCache::kContentScaleFile, {'x', '\n'}, false);
    LogCapture log;
    EXPECT_FLOAT_EQ(cache.LoadContentScaleFile(TextureCache::kContentScaleFile), 1.0f);
    EXPECT_EQ(log.Count(TextureCache::kContentScaleFile), 1) << "a broken file is named once";
    EXPECT_FLOAT_EQ(cache.GetFileContentScale(), 1.0f);
}

// A picture still on its way (the browser page streams the tree in): the request is made at once, without a wait
// or a line on this thread; the worker waits for the file, and the requests behind it keep their order.
TEST_F(TextureCacheTest, AsyncRequestOfAPictureOnItsWayWaitsOnTheWorker)
{
    TextureCache& cache = TextureCache::GetInstance();
    FileUtils& files = FileUtils::GetInstance();
    m_dir.Write("here.png", EncodePng(PatternPixels(3, 5), 3, 5), true);
    const std::string strLate = m_dir.FullPath("late.png");
    files.ExpectFiles("", {strLate});
    LogCapture log;
    std::vector<std::pair<std::string, Texture*>> vecDone;
    for (const char* szPath : {"late.png", "here.png"})
        cache.AddImageAsync(szPath, [&vecDone, szPath](Texture* p) { vecDone.emplace_back(szPath, p); });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    cache.PumpAsync();
    EXPECT_TRUE(vecDone.empty()) << "nothing is delivered before the first picture has arrived";

    std::vector<uint8_t> vecLate = EncodePng(PatternPixels(6, 7), 6, 7);
    ScrambleBytes(vecLate.data(), vecLate.size());
    files.DeliverFile(strLate, std::move(vecLate)); // handed over in memory, as the page does
    cache.FinishAsync();
    ASSERT_EQ(vecDone.size(), 2u);
    EXPECT_EQ(vecDone[0].first, "late.png");
    ASSERT_NE(vecDone[0].second, nullptr);
    EXPECT_EQ(vecDone[0].second->GetSize(), Size(6, 7));
    ASSERT_NE(vecDone[1].second, nullptr);
    EXPECT_EQ(vecDone[1].second->GetSize(), Size(3, 5));
    EXPECT_EQ(cache.GetTextureForKey(strLate), vecDone[0].second);
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
}

// Prefetches stop once enough decoded pictures wait for their requests; a wait for the worker must not wait for
// the ones held back (four 2048x2048 pictures are 64 MB decoded). The same picture prefetched twice is decoded
// once and leaves no stray result behind: its request gets it, and nothing is said about an order.
TEST_F(TextureCacheTest, PrefetchesHeldBackOrRepeatedNeitherHangAWaitNorLeaveAStrayResult)
{
    TextureCache& cache = TextureCache::GetInstance();
    const std::vector<uint8_t> vecBig = EncodePng(PatternPixels(2048, 2048), 2048, 2048);
    std::vector<std::string> vecBig4;
    for (int i = 0; i < 4; ++i)
    {
        vecBig4.push_back("big" + std::to_string(i) + ".png");
        m_dir.Write(vecBig4.back(), vecBig, true);
    }
    m_dir.Write("twice.png", EncodePng(PatternPixels(6, 6), 6, 6), true);
    LogCapture log;
    cache.PrefetchAsync({"twice.png", "twice.png"});
    cache.PrefetchAsync(vecBig4);

    std::atomic<bool> bDone{false};
    std::thread waiter(
        [&]
        {
            cache.WaitForAsyncWork();
            bDone = true;
        });
    for (int i = 0; i < 3000 && !bDone; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool bReturned = bDone;
    if (!bReturned) cache.RemoveAllTextures(); // frees the budget, so the waiter can end
    waiter.join();
    EXPECT_TRUE(bReturned) << "WaitForAsyncWork waited for prefetches the worker holds back";

    Texture* pTwice = nullptr;
    cache.AddImageAsync("twice.png", [&pTwice](Texture* p) { pTwice = p; });
    for (const std::string& strPath : vecBig4)
        cache.AddImageAsync(strPath, [](Texture*) {});
    cache.FinishAsync();
    ASSERT_NE(pTwice, nullptr);
    EXPECT_EQ(pTwice->GetSize(), Size(6, 6));
    EXPECT_EQ(cache.GetPendingAsyncCount(), 0u);
    EXPECT_EQ(log.Count("out of order"), 0) << (log.Lines().empty() ? "" : log.Lines().front());
    EXPECT_TRUE(log.Lines().empty());
}
