#include "hosts/desktop/DesktopServices.h"

#include "BridgeFixture.h"
#include "engine/platform/Application.h"
#include "hosts/common/AutomationHooks.h"
#include "game/platform/JniEntry.h"
#include "game/platform/MarlAdSDK.h"

#include <rapidjson/document.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

using namespace BridgeTest;

// Every fsync of this program passes here first, so a test can tell which thread waited for the disk.
namespace
{
const std::thread::id g_idMain = std::this_thread::get_id();
std::atomic<int> g_nMainThreadSyncs{0};
} // namespace

extern "C" int fsync(int fd)
{
    if (std::this_thread::get_id() == g_idMain) ++g_nMainThreadSyncs;
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace
{
// One director tick in seconds; RunFor turns a duration into a whole number of these.
constexpr float kFrame = 1.0f / 60.0f;

// The smallest concrete application. The exit test only constructs it and never launches it, so
// the launch result plays no part.
class TestApplication : public Application
{
public:
    bool ApplicationDidFinishLaunching() override { return true; }
};

class DesktopServicesTest : public BridgeFixture
{
protected:
    // The hooks are a singleton that outlives the test, so they are cleared here; the base fixture
    // does not do it.
    void TearDown() override
    {
        AutomationHooks::GetInstance().Clear();
        BridgeFixture::TearDown();
    }

    // The desktop services with a counting video entry.
    void InstallCounting()
    {
        // The callback captures the fixture, so the backend must not outlive it; the base TearDown
        // drops the backend before the fixture is destroyed. Creating the backend also reads any
        // record already in the data directory, which the record tests below rely on.
        JavaBridge::GetInstance().SetBackend(
            DesktopServices::CreateBackend(m_strDataDir, [this] { ++m_nVideosReported; }));
    }

    static void RunFor(float fSeconds)
    {
        // Rounds instead of truncating, because a float quotient may land just below a whole
        // number and lose a frame: 0.95 s has to give 57 ticks, not 56.
        const int nFrames = static_cast<int>(std::lround(fSeconds / kFrame));
        for (int i = 0; i < nFrames; ++i)
            Director::GetInstance().Tick(kFrame);
    }

    // The record is written behind the game; services that go write what they hold first.
    std::string ReadRecord() const
    {
        JavaBridge::GetInstance().SetBackend(nullptr);
        std::ifstream file(DesktopServices::GetRecordPath(m_strDataDir));
        std::ostringstream stream;
        stream << file.rdbuf();
        return stream.str();
    }

    // Raised by the callback InstallCounting passes in. Each test gets a new fixture object, so it
    // starts at 0.
    int m_nVideosReported = 0;
};
} // namespace

TEST_F(DesktopServicesTest, AnswersEveryMethodOfTheBridge)
{
    InstallCounting();
    EXPECT_EQ(JavaBridge::GetInstance().GetBackendName(), "desktop");
    EXPECT_EQ(MarlAdSDK::hasVideo(), 1);
    EXPECT_EQ(MarlAdSDK::hasNative(kNativeSlotPause), 0);
    EXPECT_EQ(MarlAdSDK::hasNative(kNativeSlotSettle), 0);
    EXPECT_EQ(MarlAdSDK::hasIcon(), 0);
    EXPECT_EQ(MarlAdSDK::hasOffer(), 0);
    EXPECT_EQ(MarlAdSDK::hasGif(), 0);
    EXPECT_EQ(MarlAdSDK::hasMore(), 0);
    MarlAdSDK::on_ShowFullScreen();
    MarlAdSDK::showBanner();
    MarlAdSDK::hideBanner();
    MarlAdSDK::on_ShowIcon(1.0f, 2.0f, 3.0f, 4.0f);
    MarlAdSDK::on_HideIcon();
    MarlAdSDK::on_ShowNativeAd(1.0f, 2.0f, 0.0f);
    MarlAdSDK::on_ShowNativeAd(1.0f, 2.0f, 0.0f, kNativeSlotComplete);
    MarlAdSDK::on_HideNAtiveAd();
    MarlAdSDK::playGifAd();
    MarlAdSDK::playMoreAd();
    MarlAdSDK::showOffer();
    MarlAdSDK::runGameStart(0);
    MarlAdSDK::setUmeng(0, 1);
    MarlAdSDK::setLevel();
    MarlAdSDK::on_ShowPauseDlgAd0();
    MarlAdSDK::on_ShowPauseDlgAd1();
    MarlAdSDK::on_ShowWinDlgAd0();
    MarlAdSDK::on_ShowWinDlgAd1();
    MarlAdSDK::on_ShowFailDlgAd0();
    MarlAdSDK::on_ShowFailDlgAd1();
    MarlAdSDK::setHomeShowInterstitial(1);
    MarlAdSDK::on_Rank();
    MarlAdSDK::on_Rate();
    MarlAdSDK::setRankValue(1, 1);
    MarlAdSDK::playVideo();
    MarlAdSDK::on_Exit(); // no application: nothing to ask
    std::set<std::string> setMethods;
    for (const JavaCall& call : JavaBridge::GetInstance().GetCallLog())
    {
        EXPECT_TRUE(call.m_bFound) << call.m_strMethod << call.m_strSignature;
        // Keyed by name and signature together, so the two on_ShowNativeAd overloads count as two
        // entries while the repeated hasNative query counts once.
        setMethods.insert(call.m_strMethod + call.m_strSignature);
    }
    EXPECT_EQ(setMethods.size(), 32u); // the whole table was asked
}

TEST_F(DesktopServicesTest, VideoPlaysForTwoSecondsOfGameTimeThenReportsOnce)
{
    InstallCounting();
    MarlAdSDK::playVideo();
    RunFor(1.0f);
    MarlAdSDK::playVideo(); // while one plays: ignored, does not restart the clock
    // 60 + 57 frames make 1.95 s since the first request, just short of the two seconds. Six more
    // make 2.05 s; had the second request restarted the clock, the video would end only at 3 s and
    // the count would still be 0 there.
    RunFor(0.95f);
    EXPECT_EQ(m_nVideosReported, 0);
    RunFor(0.1f);
    EXPECT_EQ(m_nVideosReported, 1);
    // Long enough for another whole video, so this also shows that the ignored request was not
    // queued.
    RunFor(3.0f);
    EXPECT_EQ(m_nVideosReported, 1);

    // Once it has ended, the next request plays a new one.
    MarlAdSDK::playVideo();
    RunFor(1.95f);
    EXPECT_EQ(m_nVideosReported, 1);
    RunFor(0.1f);
    EXPECT_EQ(m_nVideosReported, 2);
}

TEST_F(DesktopServicesTest, ReplacedServicesTakeTheirVideoWithThem)
{
    InstallCounting();
    MarlAdSDK::playVideo();
    RunFor(1.0f);
    JavaBridge::GetInstance().SetBackend(nullptr);
    // The video had about one second left, so three more would have ended it. The count stays 0
    // only if its timer goes away with the backend.
    RunFor(3.0f);
    EXPECT_EQ(m_nVideosReported, 0);
}

// The whole road on the desktop: the game asks for a video, the services play it and call the game's videoOK
// entry point from a director timer, and with nobody waiting the hint lands in the stock.
TEST_F(DesktopServicesTest, WatchedVideoReachesTheGameThroughTheEntryPoint)
{
    DesktopServices::Install(eServices::eServicesDesktop,
                             [] { Java_com_quillo_pentavo_free_MarlMarlAdSDK_videoOK(nullptr, nullptr); });
    const int nBefore = DataManager::GetInstance().GetHintNumber();
    ASSERT_EQ(MarlAdSDK::hasVideo(), 1);
    MarlAdSDK::playVideo();
    // One frame beyond two seconds, so that rounding in the sum of 120 float steps cannot leave
    // the video just short of its end.
    RunFor(2.0f + kFrame);
    EXPECT_EQ(DataManager::GetInstance().GetHintNumber(), nBefore + 1);
}

TEST_F(DesktopServicesTest, RatingAndLeaderboardsAreKeptInTheDataDirectory)
{
    InstallCounting();
    MarlAdSDK::on_Rate();
    MarlAdSDK::on_Rank();
    MarlAdSDK::setRankValue(12, kRankBoardSolvedLevels);
    MarlAdSDK::setRankValue(40, kRankBoardArcadeScore);
    // Lower than the 40 before it: the board must keep 40 as its best and 25 as its last value.
    MarlAdSDK::setRankValue(25, kRankBoardArcadeScore);

    // A later run starts from what the earlier one kept.
    InstallCounting();
    // The second backend must add to the stored count, giving 2 rate requests, while the single
    // rank request stays at 1 through the reload.
    MarlAdSDK::on_Rate();
    MarlAdSDK::setRankValue(-3, 9);

    rapidjson::Document doc;
    const std::string strRecord = ReadRecord();
    doc.Parse(strRecord.c_str());
    ASSERT_FALSE(doc.HasParseError()) << strRecord;
    EXPECT_EQ(doc["rateRequests"].GetInt(), 2);
    EXPECT_EQ(doc["rankRequests"].GetInt(), 1);
    // Boards are keyed by their number written as a string, because JSON object keys are strings.
    const rapidjson::Value& boards = doc["leaderboards"];
    EXPECT_EQ(boards["1"]["best"].GetInt(), 12);
    EXPECT_EQ(boards["1"]["submissions"].GetInt(), 1);
    EXPECT_EQ(boards["2"]["last"].GetInt(), 25);
    EXPECT_EQ(boards["2"]["best"].GetInt(), 40);
    EXPECT_EQ(boards["2"]["submissions"].GetInt(), 2);
    EXPECT_EQ(boards["9"]["best"].GetInt(), -3); // a first value is the best so far, even below zero
}

// The rate and leaderboard calls come from button handlers in the middle of a frame: the record they change is
// written on the services' own thread, and the main thread never waits for the disk.
TEST_F(DesktopServicesTest, RecordIsWrittenOffTheMainThread)
{
    InstallCounting();
    const int nBefore = g_nMainThreadSyncs;
    MarlAdSDK::on_Rate();
    MarlAdSDK::on_Rank();
    for (int i = 0; i < 20; ++i)
        MarlAdSDK::setRankValue(i, kRankBoardArcadeScore);
    EXPECT_EQ(g_nMainThreadSyncs - nBefore, 0);
    rapidjson::Document doc;
    doc.Parse(ReadRecord().c_str());
    ASSERT_TRUE(doc.IsObject());
    EXPECT_EQ(doc["rateRequests"].GetInt(), 1);
    EXPECT_EQ(doc["leaderboards"]["2"]["last"].GetInt(), 19);
    EXPECT_EQ(doc["leaderboards"]["2"]["submissions"].GetInt(), 20);
}

TEST_F(DesktopServicesTest, BrokenRecordIsReportedOnceAndReplaced)
{
    const char* aBroken[] = {
        "{ \"rateRequests\": 3, ",                            // truncated
        "[1, 2]",                                             // not an object
        "{ \"rateRequests\": \"many\" }",                     // wrong type
        "{ \"leaderboards\": { \"two\": { \"best\": 1 } } }", // board name not a number
        "{ \"leaderboards\": { \"2\": { \"best\": 1.5 } } }", // not an integer
    };
    for (const char* szBroken : aBroken)
    {
        SCOPED_TRACE(szBroken);
        // Written before the backend is created, since the record is read during creation.
        ASSERT_TRUE(FileUtils::GetInstance().WriteStringToFile(szBroken, DesktopServices::GetRecordPath(m_strDataDir)));
        m_vecLog.clear();
        // The sink is in place only while the backend is created, so the single expected line has
        // to come from reading the record.
        CaptureLog();
        InstallCounting();
        Log::SetSink(nullptr);
        ASSERT_EQ(m_vecLog.size(), 1u);
        EXPECT_EQ(m_vecLog[0].eLevel, eLogLevel::eLogLevelWarn);
        EXPECT_NE(m_vecLog[0].str.find(DesktopServices::kRecordFile), std::string::npos) << m_vecLog[0].str;
        // Any recorded request writes the file anew, which replaces the broken text.
        MarlAdSDK::on_Rank();
        rapidjson::Document doc;
        doc.Parse(ReadRecord().c_str());
        ASSERT_TRUE(doc.IsObject());
        EXPECT_EQ(doc["rankRequests"].GetInt(), 1);
        // Nothing is salvaged from a broken record: the truncated text held a 3, yet the new count
        // starts from 0.
        EXPECT_EQ(doc["rateRequests"].GetInt(), 0);
    }
}

TEST_F(DesktopServicesTest, ExitRequestGoesToTheApplication)
{
    InstallCounting();
    // Has to exist before the exit request, because the request is passed on to the current
    // application.
    TestApplication app;
    MarlAdSDK::on_Exit();
    MarlAdSDK::on_Exit();
    // Repeated requests are counted one by one, not merged into a single flag.
    EXPECT_EQ(app.GetExitRequestCount(), 2);
    EXPECT_TRUE(app.IsExitRequested());
}

TEST_F(DesktopServicesTest, ServicesNoneInstallsNothingAndTheDumpStillListsTheCalls)
{
    InstallCounting();
    // Replaces the counting backend installed above, so a video callback from either one would
    // show in the counter.
    DesktopServices::Install(eServices::eServicesNone, [this] { ++m_nVideosReported; });
    EXPECT_EQ(JavaBridge::GetInstance().GetBackendName(), "none");
    EXPECT_EQ(MarlAdSDK::hasVideo(), 0);
    MarlAdSDK::playVideo();
    RunFor(3.0f);
    EXPECT_EQ(m_nVideosReported, 0);
    MarlAdSDK::on_ShowNativeAd(360.0f, 390.0f, 0.0f, kNativeSlotPause);

    // Starts as an object because the dump adds members to it, which rapidjson allows only on
    // objects.
    rapidjson::Document doc(rapidjson::kObjectType);
    AutomationHooks::GetInstance().WriteDump(doc, doc.GetAllocator());
    ASSERT_TRUE(doc.HasMember("services"));
    const rapidjson::Value& services = doc["services"];
    ASSERT_EQ(services.Size(), 3u);
    EXPECT_STREQ(services[0]["method"].GetString(), "hasVideo");
    EXPECT_FALSE(services[0]["found"].GetBool());
    EXPECT_STREQ(services[1]["method"].GetString(), "play_Video");
    EXPECT_STREQ(services[2]["method"].GetString(), "on_ShowNativeAd");
    EXPECT_STREQ(services[2]["signature"].GetString(), "(FFFI)V");
    ASSERT_EQ(services[2]["args"].Size(), 4u);
    // Arguments are listed as Java would receive them: 360 of 720 is 0.5 of the width and 390 of
    // 1560 is 0.25 of the height.
    EXPECT_DOUBLE_EQ(services[2]["args"][0].GetDouble(), 0.5);
    EXPECT_DOUBLE_EQ(services[2]["args"][1].GetDouble(), 0.25);
    EXPECT_EQ(services[2]["args"][3].GetInt(), kNativeSlotPause);

    // The desktop services answer in the dump too, and a second writer run replaces the key, never doubles it.
    DesktopServices::Install(eServices::eServicesDesktop, [] {});
    EXPECT_EQ(MarlAdSDK::hasVideo(), 1);
    AutomationHooks::GetInstance().WriteDump(doc, doc.GetAllocator());
    // The members are counted by hand because rapidjson allows duplicate names and HasMember would
    // not reveal a second one.
    int nServicesKeys = 0;
    for (auto it = doc.MemberBegin(); it != doc.MemberEnd(); ++it)
        nServicesKeys += std::string(it->name.GetString()) == "services";
    EXPECT_EQ(nServicesKeys, 1);
    // The log is in call order, so the newest call is the last entry; the earlier ones made
    // without a backend come before it.
    const rapidjson::Value& last = doc["services"][doc["services"].Size() - 1];
    EXPECT_STREQ(last["method"].GetString(), "hasVideo");
    EXPECT_TRUE(last["found"].GetBool());
    EXPECT_EQ(last["result"].GetInt(), 1);
}
