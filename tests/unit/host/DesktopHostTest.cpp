#include "hosts/desktop/DesktopHost.h"
#include "hosts/desktop/ShowcaseApplication.h"
#include "engine/core/Director.h"
#include "engine/core/LayerColor.h"
#include "engine/core/Scene.h"
#include "engine/render/PngWriter.h"
#include "engine/render/Scramble.h"
#include "engine/render/TextureCache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{
constexpr int kPictures = 40;

// Asks for many pictures through the asynchronous loader at launch and notes, at the first frame's update, how
// many had arrived.
class LoadingApplication : public Application
{
public:
    int nDeliveredAtFirstUpdate = -1;
    int nDelivered = 0;

    bool ApplicationDidFinishLaunching() override
    {
        Director& director = Director::GetInstance();
        director.SetDesignResolutionSize(720.0f, 1280.0f, eResolutionPolicyFixedHeight);
        auto pScene = Scene::Create();
        pScene->Schedule(
            [this](float)
            {
                if (nDeliveredAtFirstUpdate < 0) nDeliveredAtFirstUpdate = nDelivered;
            },
            0.0f, "probe");
        director.RunWithScene(std::move(pScene));
        for (int i = 0; i < kPictures; ++i)
            TextureCache::GetInstance().AddImageAsync("picture_" + std::to_string(i) + ".png",
                                                      [this](Texture*) { ++nDelivered; });
        return true;
    }
};

struct TempDir
{
    std::filesystem::path path;
    TempDir()
    {
        path = std::filesystem::temp_directory_path() /
               ("pentavo_host_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                std::to_string(reinterpret_cast<uintptr_t>(this)));
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};
} // namespace

TEST(DesktopHost, ScriptedFramesWaitForTheTextureLoader)
{
    TempDir dir;
    // Pictures large enough that the loader cannot finish them between launch and the first frame by luck.
    std::vector<uint8_t> vecRgba(512 * 512 * 4);
    for (size_t i = 0; i < vecRgba.size(); ++i)
        vecRgba[i] = static_cast<uint8_t>((i * 7919u) >> 3);
    std::vector<uint8_t> vecPng;
    ASSERT_TRUE(PngWriter::Encode(vecRgba.data(), 512, 512, vecPng));
    ScrambleBytes(vecPng.data(), vecPng.size());
    for (int i = 0; i < kPictures; ++i)
    {
        std::ofstream file(dir.path / ("picture_" + std::to_string(i) + ".png"), std::ios::binary);
        file.write(reinterpret_cast<const char*>(vecPng.data()), static_cast<std::streamsize>(vecPng.size()));
    }
    const std::filesystem::path script = dir.path / "script.txt";
    std::ofstream(script) << "wait 0.1\n";

    CommandLine options;
    options.bHeadless = true;
    options.strAssetsDir = dir.path.string();
    options.strDataDir = (dir.path / "data").string();
    options.strScript = script.string();
    LoadingApplication* pApp = nullptr;
    int nDeliveredAtFirstUpdate = -2;
    {
        DesktopHost host(options, "pentavo");
        const int nStatus = host.Run(
            [&]()
            {
                auto p = std::make_unique<LoadingApplication>();
                pApp = p.get();
                return p;
            });
        EXPECT_EQ(nStatus, 0);
        ASSERT_NE(pApp, nullptr);
        nDeliveredAtFirstUpdate = pApp->nDeliveredAtFirstUpdate;
    }
    EXPECT_EQ(nDeliveredAtFirstUpdate, kPictures);
    EXPECT_EQ(TextureCache::GetInstance().GetPendingAsyncCount(), 0u);
}

// A windowed run (the offscreen driver stands in for a display): a script's resize makes the drawable that size,
// reaches the application (the showcase keeps the whole design visible), and is no trip to the background even
// where the driver has to make the window anew. Screenshots then have the new size.
TEST(DesktopHost, AWindowedResizeGivesTheNewSizeAndStaysInTheForeground)
{
    TempDir dir;
    const std::filesystem::path script = dir.path / "script.txt";
    const std::filesystem::path shot = dir.path / "shot.png";
    std::ofstream(script) << "wait 0.2\nresize 300x500\nwait 0.2\nexpect /background false\n"
                             "expect /visibleSize {\"width\": 768, \"height\": 1280}\nscreenshot "
                          << shot.string() << "\nquit\n";
    CommandLine options;
    options.nWindowWidth = 200;
    options.nWindowHeight = 400;
    options.strDataDir = (dir.path / "data").string();
    options.strScript = script.string();
    {
        DesktopHost host(options, "pentavo");
        EXPECT_EQ(host.Run([] { return std::make_unique<ShowcaseApplication>(); }), 0);
    }
    std::ifstream png(shot, std::ios::binary);
    std::vector<unsigned char> vecHeader(24);
    ASSERT_TRUE(png.read(reinterpret_cast<char*>(vecHeader.data()), 24));
    auto be32 = [&](size_t i)
    { return (vecHeader[i] << 24) | (vecHeader[i + 1] << 16) | (vecHeader[i + 2] << 8) | vecHeader[i + 3]; };
    EXPECT_EQ(be32(16), 300); // the IHDR's width and height
    EXPECT_EQ(be32(20), 500);
}

namespace
{
// A still screen whose one timer changes what it shows every 0.3 s, and ends the run after six changes. Each call
// notes the tick it ran on and the game time, and the tick on which its change was then drawn.
class BlinkingApplication : public Application
{
public:
    struct Call
    {
        uint64_t nTick = 0;
        double fTime = 0.0;
        uint64_t nDrawnOnTick = 0;
    };
    static constexpr int kCalls = 6;
    static constexpr float kInterval = 0.3f;
    std::vector<Call> vecCalls;

    bool ApplicationDidFinishLaunching() override
    {
        Director& director = Director::GetInstance();
        director.SetDesignResolutionSize(720.0f, 1280.0f, eResolutionPolicyFixedHeight);
        auto pScene = Scene::Create();
        LayerColor* pLayer = pScene->AddChild(LayerColor::Create(Color4B{10, 20, 30, 255}, 100, 100));
        pScene->Schedule(
            [this, pLayer](float)
            {
                Director& d = Director::GetInstance();
                vecCalls.push_back({d.GetTotalFrames(), d.GetTotalTime(), 0});
                pLayer->SetOpacity(static_cast<uint8_t>(100 + vecCalls.size()));
                const size_t nIndex = vecCalls.size() - 1;
                d.CallAfterFrameDrawn([this, nIndex]
                                      { vecCalls[nIndex].nDrawnOnTick = Director::GetInstance().GetTotalFrames(); });
                if (vecCalls.size() == kCalls) RequestExit();
            },
            kInterval, "blink");
        director.RunWithScene(std::move(pScene));
        return true;
    }
};
} // namespace

// The interactive loop on a still screen sleeps through the frames that do nothing, yet the timer runs at the
// game time and on the tick a frame every interval gives, and what it changes is drawn on that very tick.
TEST(DesktopHost, AStillScreenIsSleptThroughAndItsTimerStillShowsOnTime)
{
    TempDir dir;
    CommandLine options;
    options.nWindowWidth = 90;
    options.nWindowHeight = 160;
    options.strDataDir = (dir.path / "data").string();
    BlinkingApplication* pApp = nullptr;
    std::vector<BlinkingApplication::Call> vecCalls;
    uint64_t nLoopFrames = 0;
    uint64_t nTicks = 0;
    {
        DesktopHost host(options, "pentavo");
        EXPECT_EQ(host.Run(
                      [&]()
                      {
                          auto p = std::make_unique<BlinkingApplication>();
                          pApp = p.get();
                          return p;
                      }),
                  0);
        ASSERT_NE(pApp, nullptr);
        vecCalls = pApp->vecCalls;
        nLoopFrames = host.GetRealTimeFrames();
        nTicks = Director::GetInstance().GetTotalFrames();
    }
    ASSERT_EQ(vecCalls.size(), static_cast<size_t>(BlinkingApplication::kCalls));
    for (size_t i = 0; i < vecCalls.size(); ++i)
    {
        const BlinkingApplication::Call& call = vecCalls[i];
        EXPECT_EQ(call.nDrawnOnTick, call.nTick) << "call " << i << " was not drawn on its own tick";
        // A repeating timer keeps its surplus: the k-th call comes once k intervals of game time have passed.
        EXPECT_GE(call.fTime, BlinkingApplication::kInterval * static_cast<double>(i + 1) - 1e-4) << "call " << i;
        // The ticks slept through were run on waking, about one per frame interval (a wake rounds the time it
        // slept to whole frames; a slow frame under load is one longer tick, and a loaded 2-core machine has many).
        // One tick per wake instead would give about 1/18 of this bound.
        EXPECT_GE(static_cast<double>(call.nTick), 0.5 * call.fTime * 60.0) << "call " << i;
        EXPECT_LE(static_cast<double>(call.nTick), 1.25 * call.fTime * 60.0 + 2.0) << "call " << i;
    }
    EXPECT_LT(nLoopFrames * 2, nTicks) << "the loop woke for most frames";
}
