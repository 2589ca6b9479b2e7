/*
 * Checks the game's side of the bridge by recording what a native backend receives from MarlAdSDK.
 * One table pairs the wrapper calls with the Java name, signature, arguments and result expected
 * of them, and it drives both the test where the methods exist and the one where they are missing.
 * The remaining tests cover the values the wrapper works out itself: screen fractions, the rating
 * flag, level totals and level ids. Settings are seeded before each fixture test because the
 * totals are read from the store at the moment of the call.
 */
#include "game/platform/MarlAdSDK.h"

#include "BridgeFixture.h"
#include "game/platform/JniEntry.h"

#include <cmath>
#include <functional>
#include <set>

using namespace BridgeTest;

namespace
{
// Every method of the bridge: what the game calls, the Java method and signature it must reach, the arguments
// Java must receive, and the result the game must see when Java answers Answer() below.
struct MethodCase
{
    // Label for failure messages; it tells the two on_ShowNativeAd overloads apart.
    const char* szCall;
    // Runs the wrapper when called, not when the table is built, so screen size and settings are
    // those in force at that moment.
    std::function<int()> fnCall; // void methods answer 0
    const char* szJavaName;
    const char* szSignature;
    // Integer and float literals make different kinds of argument, so the table fixes the type as
    // well as the value.
    std::vector<JavaArg> vecArgs;
    // Holds only while Answer() is the backend's reply; the test of missing methods expects 0 for
    // the same calls.
    int nResult;
};

// Java's answer to a query: distinct per method, and depending on the arguments so they are checked too.
int Answer(const Received& call)
{
    // The length of the name in thousands, plus the integer arguments. SetUmengWin has 11 letters
    // and receives 405 and 1, which gives 11000 + 406 = 11406. Float arguments add nothing here
    // and are compared separately.
    int n = static_cast<int>(call.strMethod.size()) * 1000;
    for (const JavaArg& arg : call.vecArgs)
        n += arg.IsInt() ? arg.m_nValue : 0;
    return n;
}

// Must equal the visible size set by the base fixture, because the expected fractions in the table
// are worked out from it.
constexpr float kW = 720.0f;
constexpr float kH = 1560.0f;

// The SetLevel row expects 9, which holds only with the settings seeded in MarlAdSDKTest::SetUp.
std::vector<MethodCase> AllMethods()
{
    // Gives void wrappers the same int() form as the queries: the comma operator runs the call,
    // then yields 0. Queries are listed without it so that Java's answer comes through.
    auto v = [](std::function<void()> fn) { return [fn] { return fn(), 0; }; };
    return {
        {"on_ShowFullScreen", v(MarlAdSDK::on_ShowFullScreen), "on_FullScreen", "()V", {}, 0},
        {"showBanner", v(MarlAdSDK::showBanner), "ShowBanner", "()V", {}, 0},
        {"hideBanner", v(MarlAdSDK::hideBanner), "HideBanner", "()V", {}, 0},
        {"on_Exit", v(MarlAdSDK::on_Exit), "on_Exit", "()V", {}, 0},
        {"on_Rate", v(MarlAdSDK::on_Rate), "on_Rate", "()V", {}, 0},
        {"on_Rank", v(MarlAdSDK::on_Rank), "on_Rank", "()V", {}, 0},
        {"setRankValue", v([] { MarlAdSDK::setRankValue(987, 2); }), "Set_RankValue", "(II)V", {987, 2}, 0},
        {"on_ShowIcon",
         v([] { MarlAdSDK::on_ShowIcon(kW / 2, kH / 4, kW / 10, kH / 20); }),
         "on_ShowIcon",
         "(FFFF)V",
         {0.5f, 0.25f, 0.1f, 0.05f},
         0},
        {"on_HideIcon", v(MarlAdSDK::on_HideIcon), "on_HideIconAd", "()V", {}, 0},
        {"on_ShowNativeAd(3)",
         v([] { MarlAdSDK::on_ShowNativeAd(kW * 0.75f, kH * 0.5f, kH * 0.125f); }),
         "on_ShowNativeAd",
         "(FFF)V",
         {0.75f, 0.5f, 0.125f},
         0},
        {"on_ShowNativeAd(4)",
         v([] { MarlAdSDK::on_ShowNativeAd(kW * 0.875f, kH * 0.375f, 0.0f, 3); }),
         "on_ShowNativeAd",
         "(FFFI)V",
         {0.875f, 0.375f, 0.0f, 3},
         0},
        {"on_HideNAtiveAd", v(MarlAdSDK::on_HideNAtiveAd), "on_HideNativeAd", "()V", {}, 0},
        {"hasVideo", MarlAdSDK::hasVideo, "hasVideo", "()I", {}, 8000},
        {"playVideo", v(MarlAdSDK::playVideo), "play_Video", "()V", {}, 0},
        {"playGifAd", v(MarlAdSDK::playGifAd), "ShowGiftAd", "()V", {}, 0},
        {"playMoreAd", v(MarlAdSDK::playMoreAd), "ShowMoreAd", "()V", {}, 0},
        {"hasOffer", MarlAdSDK::hasOffer, "HasOffer", "()I", {}, 8000},
        {"showOffer", v(MarlAdSDK::showOffer), "ShowOffer", "()V", {}, 0},
        {"runGameStart", v([] { MarlAdSDK::runGameStart(205); }), "RunGameStart", "(I)V", {205}, 0},
        {"setUmeng", [] { return MarlAdSDK::setUmeng(405, 1); }, "SetUmengWin", "(II)I", {405, 1}, 11406},
        {"setLevel", v(MarlAdSDK::setLevel), "SetLevel", "(I)V", {9}, 0},
        {"on_ShowPauseDlgAd0", v(MarlAdSDK::on_ShowPauseDlgAd0), "on_ShowPauseDlgAd0", "()V", {}, 0},
        {"on_ShowPauseDlgAd1", v(MarlAdSDK::on_ShowPauseDlgAd1), "on_ShowPauseDlgAd1", "()V", {}, 0},
        {"on_ShowWinDlgAd0", v(MarlAdSDK::on_ShowWinDlgAd0), "on_ShowWinDlgAd0", "()V", {}, 0},
        {"on_ShowWinDlgAd1", v(MarlAdSDK::on_ShowWinDlgAd1), "on_ShowWinDlgAd1", "()V", {}, 0},
        {"on_ShowFailDlgAd0", v(MarlAdSDK::on_ShowFailDlgAd0), "on_ShowFailDlgAd0", "()V", {}, 0},
        {"on_ShowFailDlgAd1", v(MarlAdSDK::on_ShowFailDlgAd1), "on_ShowFailDlgAd1", "()V", {}, 0},
        {"hasIcon", MarlAdSDK::hasIcon, "hasIcon", "()I", {}, 7000},
        {"hasNative", [] { return MarlAdSDK::hasNative(4); }, "hasNative", "(I)I", {4}, 9004},
        {"hasGif", MarlAdSDK::hasGif, "hasGif", "()I", {}, 6000},
        {"hasMore", MarlAdSDK::hasMore, "hasMore", "()I", {}, 7000},
        {"setHomeShowInterstitial",
         v([] { MarlAdSDK::setHomeShowInterstitial(6); }),
         "SetHomeShowInterstitial",
         "(I)V",
         {6},
         0},
    };
}

// The table reduced to what InstallRecorder needs. A name may appear twice with different
// signatures, since registration goes by both.
std::vector<std::pair<std::string, std::string>> AllJavaMethods()
{
    std::vector<std::pair<std::string, std::string>> vec;
    for (const MethodCase& c : AllMethods())
        vec.emplace_back(c.szJavaName, c.szSignature);
    return vec;
}

class MarlAdSDKTest : public BridgeFixture
{
protected:
    void SetUp() override
    {
        // Has to come first: it points the settings store at this test's directory and resets the
        // data model, which would undo the values set below.
        BridgeFixture::SetUp();
        // Two packs with 3 and 1 solved levels, and 5 arcade games: "SetLevel" sends 9.
        DataManager& data = DataManager::GetInstance();
        data.m_vecLevelCt = {200, 200, 200};
        SettingsStore& store = SettingsStore::GetInstance();
        // The key holds a number one above the count of solved levels, so 4 means 3 solved and 2
        // means 1. Pack 2 has no key and adds nothing until a test sets one.
        store.SetIntegerForKey(data.GetUnlockKey(1), 4);
        store.SetIntegerForKey(data.GetUnlockKey(3), 2);
        store.SetIntegerForKey("arcade_play_count", 5);
        // The arcade score sent at sign-in; it has no part in the SetLevel total.
        store.SetIntegerForKey("score_high", 3210);
    }
};
} // namespace

TEST_F(MarlAdSDKTest, EveryMethodReachesItsJavaMethodWithItsArguments)
{
    EXPECT_STREQ(strPackNameSDK, "com/quillo/pentavo/free/MarlMarlAdSDK");
    InstallRecorder(AllJavaMethods(), Answer);
    const std::vector<MethodCase> vecCases = AllMethods();
    // Pins the size of the table, so a row lost from it cannot silently narrow this test and the
    // one for missing methods.
    ASSERT_EQ(vecCases.size(), 32u);
    for (const MethodCase& c : vecCases)
    {
        SCOPED_TRACE(c.szCall);
        // Emptied for each case, so the size check below proves that one wrapper call makes
        // exactly one Java call.
        m_vecReceived.clear();
        EXPECT_EQ(c.fnCall(), c.nResult);
        ASSERT_EQ(m_vecReceived.size(), 1u);
        EXPECT_EQ(m_vecReceived[0].strMethod, c.szJavaName);
        EXPECT_EQ(m_vecReceived[0].strSignature, c.szSignature);
        // Stops the test on a mismatch, because the loop below indexes the received arguments by
        // the expected count.
        ASSERT_EQ(m_vecReceived[0].vecArgs.size(), c.vecArgs.size());
        for (size_t i = 0; i < c.vecArgs.size(); ++i)
        {
            const JavaArg& got = m_vecReceived[0].vecArgs[i];
            // The kind is settled first, because it decides which of the two value fields is
            // compared.
            ASSERT_EQ(got.IsInt(), c.vecArgs[i].IsInt()) << "argument " << i;
            if (got.IsInt())
                EXPECT_EQ(got.m_nValue, c.vecArgs[i].m_nValue) << "argument " << i;
            else
                EXPECT_FLOAT_EQ(got.m_fValue, c.vecArgs[i].m_fValue) << "argument " << i;
        }
    }
    // Every call went to the one class.
    for (const JavaCall& call : JavaBridge::GetInstance().GetCallLog())
        EXPECT_EQ(call.m_strClass, kClass);
}

// Positions are fractions of the visible size at the moment of the call, whatever the screen's shape.
TEST_F(MarlAdSDKTest, IconFrameIsSentAsFractionsOfTheVisibleSize)
{
    InstallRecorder({{"on_ShowIcon", "(FFFF)V"}, {"on_ShowNativeAd", "(FFFI)V"}});
    const Size aSizes[] = {{720.0f, 1280.0f}, {720.0f, 1560.0f}, {591.0f, 1280.0f}, {1080.0f, 2340.0f}};
    for (const Size& sz : aSizes)
    {
        SCOPED_TRACE(std::to_string(sz.width) + "x" + std::to_string(sz.height));
        // The size changes while the same backend stays installed, so a wrapper that kept an
        // earlier size would send wrong fractions from the second round on.
        SetVisibleSize(sz.width, sz.height);
        m_vecReceived.clear();
        MarlAdSDK::on_ShowIcon(sz.width / 2, sz.height / 4, sz.width / 10, sz.height / 20);
        // The fixed 50 units make the fraction depend on the height: at 1280 it is 0.3 + 0.039 =
        // 0.339, at 1560 about 0.332. A hard-coded height would pass one size and fail another.
        MarlAdSDK::on_ShowNativeAd(sz.width * 0.8f, sz.height * 0.3f + 50.0f, 0.0f, kNativeSlotComplete);
        ASSERT_EQ(m_vecReceived.size(), 2u);
        const float afIcon[] = {0.5f, 0.25f, 0.1f, 0.05f};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(m_vecReceived[0].vecArgs[i].m_fValue, afIcon[i], 1e-6f) << i;
        EXPECT_NEAR(m_vecReceived[1].vecArgs[0].m_fValue, 0.8f, 1e-6f);
        EXPECT_NEAR(m_vecReceived[1].vecArgs[1].m_fValue, 0.3f + 50.0f / sz.height, 1e-6f);
        EXPECT_EQ(m_vecReceived[1].vecArgs[2].m_fValue, 0.0f);
        EXPECT_EQ(m_vecReceived[1].vecArgs[3].m_nValue, kNativeSlotComplete);
    }
}

// Before the screen has a size there is nothing to divide by: Java gets zeros, never an infinity or a NaN.
TEST_F(MarlAdSDKTest, NoVisibleSizeSendsZerosInsteadOfInfinities)
{
    InstallRecorder({{"on_ShowIcon", "(FFFF)V"}, {"on_ShowNativeAd", "(FFF)V"}});
    CaptureLog();
    // Undoes the size set by the fixture after the recorder is in place; the calls must still go
    // out.
    Director::GetInstance().SetFrameSize(0.0f, 0.0f);
    MarlAdSDK::on_ShowIcon(100.0f, 100.0f, 50.0f, 50.0f);
    MarlAdSDK::on_ShowNativeAd(100.0f, 100.0f, 0.0f);
    ASSERT_EQ(m_vecReceived.size(), 2u);
    for (const Received& call : m_vecReceived)
        for (const JavaArg& arg : call.vecArgs)
        {
            EXPECT_TRUE(std::isfinite(arg.m_fValue)) << call.strMethod;
            // Being finite is not enough: a raw 100 passed on undivided would pass the check above
            // but fail this one.
            EXPECT_LE(std::fabs(arg.m_fValue), 1.0f) << call.strMethod;
        }
    // Looks for at least one warning and leaves open how many are logged, since two calls are
    // made.
    bool bWarned = false;
    for (const LogLine& line : m_vecLog)
        bWarned = bWarned || line.eLevel == eLogLevel::eLogLevelWarn;
    EXPECT_TRUE(bWarned);
}

TEST_F(MarlAdSDKTest, RateRequestRecordsCorvaneRateBeforeCallingJava)
{
    SettingsStore& store = SettingsStore::GetInstance();
    std::vector<int> vecSeenByJava;
    auto pBackend = std::make_unique<NativeBackend>();
    // The handler reads the key while the call is in progress. If the flag were written only
    // afterwards, the first reading would be the fallback -1 instead of 1. It captures locals by
    // reference, so this backend must not be called once the test has returned; it is replaced
    // further down.
    pBackend->RegisterVoid(kClass, "on_Rate", "()V",
                           [&](const std::vector<JavaArg>&)
                           { vecSeenByJava.push_back(store.GetIntegerForKey(kKeyCorvaneRate, -1)); });
    JavaBridge::GetInstance().SetBackend(std::move(pBackend));

    EXPECT_FALSE(store.HasKey(kKeyCorvaneRate));
    MarlAdSDK::on_Rate();
    MarlAdSDK::on_Rate();
    // Two readings show that the second request reached Java too, although the flag was already
    // set.
    EXPECT_EQ(vecSeenByJava, (std::vector<int>{1, 1}));
    EXPECT_EQ(store.GetIntegerForKey(kKeyCorvaneRate, 0), 1);

    // Only a 0 is turned into 1; the request itself goes out either way.
    store.SetIntegerForKey(kKeyCorvaneRate, 7);
    MarlAdSDK::on_Rate();
    // The stored 7 survives, so the flag is not simply overwritten with 1 on each request.
    EXPECT_EQ(store.GetIntegerForKey(kKeyCorvaneRate, 0), 7);
    EXPECT_EQ(vecSeenByJava.size(), 3u);

    // Without a Java side the request is still remembered.
    JavaBridge::GetInstance().SetBackend(nullptr);
    // Removes the 7 left from above, so the value read at the end can only come from the request
    // made without a backend.
    store.DeleteValueForKey(kKeyCorvaneRate);
    MarlAdSDK::on_Rate();
    EXPECT_EQ(store.GetIntegerForKey(kKeyCorvaneRate, 0), 1);
}

// No Java part, an empty one, or one whose methods have other signatures: every query answers 0, nothing
// throws, and each call is on the bridge's record as not found.
TEST_F(MarlAdSDKTest, MissingMethodsAreSkippedAndQueriesAnswerZero)
{
    // Same names, every signature changed (an int more, or a float for an int).
    std::vector<std::pair<std::string, std::string>> vecWrong;
    // substr(1) drops the opening bracket so that an F can go in front: "(II)V" becomes "(FII)V"
    // and "()V" becomes "(F)V". The shifted "(FFF)V" becomes "(FFFF)V", which is not the other
    // on_ShowNativeAd signature, so no altered entry matches a real call by chance.
    for (const auto& [strName, strSignature] : AllJavaMethods())
        vecWrong.emplace_back(strName, strSignature == "()I" ? "(I)I" : "(F" + strSignature.substr(1));
    // The third backend answers 5, so a lookup that went by name alone would show up as a nonzero
    // query result as well as a recorded call.
    const std::function<void()> aInstall[] = {
        [] { JavaBridge::GetInstance().SetBackend(nullptr); },
        [] { JavaBridge::GetInstance().SetBackend(std::make_unique<NativeBackend>()); },
        [&] { InstallRecorder(vecWrong, [](const Received&) { return 5; }); },
    };
    for (size_t nInstall = 0; nInstall < std::size(aInstall); ++nInstall)
    {
        SCOPED_TRACE("backend " + std::to_string(nInstall));
        aInstall[nInstall]();
        // Cleared after the installation, so the log holds just the calls of this round.
        JavaBridge::GetInstance().ClearCallLog();
        m_vecReceived.clear();
        for (const MethodCase& c : AllMethods())
            EXPECT_EQ(c.fnCall(), 0) << c.szCall;
        EXPECT_TRUE(m_vecReceived.empty());
        const std::vector<JavaCall> vecLog = JavaBridge::GetInstance().GetCallLog();
        // The bridge logs a call even when there is no backend to take it, so the count is the
        // same in all three rounds.
        EXPECT_EQ(vecLog.size(), 32u);
        for (const JavaCall& call : vecLog)
            EXPECT_FALSE(call.m_bFound) << call.m_strMethod;
    }
}

TEST_F(MarlAdSDKTest, SetLevelSendsArcadeGamesPlusSolvedLevels)
{
    InstallRecorder({{"SetLevel", "(I)V"}});
    MarlAdSDK::setLevel(); // 5 games + 3 + 1 solved
    SettingsStore::GetInstance().SetIntegerForKey("arcade_play_count", 0);
    // A key of 11 stands for 10 solved levels. Pack 2 had no key in the first total, so this also
    // shows that the store is read again at each call.
    SettingsStore::GetInstance().SetIntegerForKey(DataManager::GetInstance().GetUnlockKey(2), 11);
    MarlAdSDK::setLevel(); // 0 games + 3 + 10 + 1 solved
    ASSERT_EQ(m_vecReceived.size(), 2u);
    EXPECT_EQ(m_vecReceived[0].vecArgs, (std::vector<JavaArg>{9}));
    EXPECT_EQ(m_vecReceived[1].vecArgs, (std::vector<JavaArg>{14}));
}

TEST_F(MarlAdSDKTest, SignInSendsBothLeaderboardsInOrder)
{
    InstallRecorder({{"Set_RankValue", "(II)V"}});
    // The first board gets solved levels alone, 3 + 1 = 4, without the 5 arcade games that
    // SetLevel adds. The second gets the stored high score. The entry point is called with null
    // for both JNI arguments.
    Java_com_quillo_pentavo_free_MarlMainActivity_MySignInSuccessd(nullptr, nullptr);
    // A fresh installation signs in too: zeros, still both boards.
    SettingsStore& store = SettingsStore::GetInstance();
    for (const auto& [strKey, nValue] : store.AllValues())
        store.DeleteValueForKey(strKey);
    Java_com_quillo_pentavo_free_MarlMainActivity_MySignInSuccessd(nullptr, nullptr);

    ASSERT_EQ(m_vecReceived.size(), 4u);
    EXPECT_EQ(m_vecReceived[0].vecArgs, (std::vector<JavaArg>{4, kRankBoardSolvedLevels}));
    EXPECT_EQ(m_vecReceived[1].vecArgs, (std::vector<JavaArg>{3210, kRankBoardArcadeScore}));
    // Plain numbers here instead of the constants, which pins the board ids themselves to 1 and 2.
    EXPECT_EQ(m_vecReceived[2].vecArgs, (std::vector<JavaArg>{0, 1}));
    EXPECT_EQ(m_vecReceived[3].vecArgs, (std::vector<JavaArg>{0, 2}));
}

// The id is (pack - 1) * 200 + level, both counted from 1: pack 5, level 17 gives 800 + 17 = 817.
// Level 200 of pack 1 and level 1 of pack 2 are neighbours, 200 and 201, so full packs do not
// overlap. It needs no settings or bridge, hence no fixture.
TEST(MarlAdSDKLevelId, EachPackOwnsABlockOf200Ids)
{
    EXPECT_EQ(MarlAdSDK::LevelId(1, 1), 1);
    EXPECT_EQ(MarlAdSDK::LevelId(1, 200), 200);
    EXPECT_EQ(MarlAdSDK::LevelId(2, 1), 201);
    EXPECT_EQ(MarlAdSDK::LevelId(5, 17), 817);
}
