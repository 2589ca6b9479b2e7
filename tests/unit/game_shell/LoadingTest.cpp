// The loading scene: the preload list, the four pictures decoded before the layout, the dots, the finish timer,
// the daily gift over the loading screen, the back key, and the unscrambling loaders.

#include "ShellFixture.h"

#include "engine/render/Image.h"
#include "game/platform/ImageDecode.h"
#include "game/scenes/HelloWorld.h"
#include "game/scenes/Loading.h"
#include "game/ui/GiftDlg.h"

#include <set>

using namespace ShellTest;

namespace
{
// Drives the loading scene from its creation to the menu. Files and settings are put in place
// before StartLoading; FinishAsync then completes the queued preloads, which sets m_bOver, and
// counted frames run the finish timer until the director reports a transition. A due gift or a
// file still on its way holds that switch back, which the tests see as TicksUntilSwitch running
// out. Another 13 frames pass the middle of the fade, where HelloWorld becomes the running scene.
// Today is day 12 in the stored settings.
class LoadingTest : public ShellFixture
{
protected:
    // The director takes ownership, so the raw pointer is saved before the move and stays good
    // until the director drops the scene. It is null when Create fails, which the callers assert
    // against.
    Loading* StartLoading()
    {
        std::unique_ptr<Loading> pScene = Loading::Create();
        Loading* pRaw = pScene.get();
        if (pScene)
            Director::GetInstance().RunWithScene(std::move(pScene));
        return pRaw;
    }
    // Frames until the scene switch begins (bounded); the game time it took.
    float TicksUntilSwitch(int nMaxFrames)
    {
        // Counting from 1 makes a switch on the very first frame return one frame's time, never 0.
        for (int i = 1; i <= nMaxFrames; ++i)
        {
            Tick();
            if (Director::GetInstance().IsInTransition())
                return static_cast<float>(i) * kFrame;
        }
        // Negative means no switch within the limit. Tests that expect the scene to wait check for
        // a result below 0, the others for one above it.
        return -1.0f;
    }
};
} // namespace

TEST_F(LoadingTest, PreloadListHasEveryPictureOnceInItsOrder)
{
    const std::vector<std::string>& vec = Loading::GetPreloadList();
    ASSERT_EQ(vec.size(), 154u);
    // A set drops repeats, so equal sizes mean that no path is listed twice.
    EXPECT_EQ(std::set<std::string>(vec.begin(), vec.end()).size(), vec.size());
    // Samples across the list, enough to notice an entry added, lost or moved. The order goes by
    // text, so block_10 follows block_1, and the spaces inside some names belong to the paths.
    const std::map<size_t, std::string> mapExpected = {
        {0, "block/block_1.png"},          {1, "block/block_10.png"},          {16, "block/stencil.png"},
        {17, "block/arcade/block_1.png"}, {27, "btn/ADVANCED.png"},          {37, "gift/lihe.png"},
        {38, "img/ADVANCED.png"},          {57, "img/win_title_8.png"},        {58, "res/velora/dailybonus/dailybonus_bk.png"},
        {67, "res/velora/game/btn2 .png"}, {73, "res/velora/game/UI-3.jpg"},   {78, "res/velora/HINTS/no more hints.png"},
        {99, "res/velora/level/lock 3.png"}, {148, "res/velora/win/gift/You got 1 hint_.png"},
        {153, "res/velora/win/number/win1.png"},
    };
    for (const auto& [nIndex, strName] : mapExpected)
        EXPECT_EQ(vec[nIndex], strName) << "entry " << nIndex;
    EXPECT_EQ(Loading::GetLoadingPictures(),
              (std::vector<std::string>{"res/velora/loading/LOADING .png", "res/velora/loading/dot.png",
                                        "res/velora/home/logo2.png", "res/velora/home/UI-3.jpg"}));
}

TEST_F(LoadingTest, LoadingPicturesAreUnscrambledIntoTheCacheBeforeTheLayout)
{
    // Written in scrambled form and before the scene exists, since the scene decodes these four
    // while it is being created. The odd size of 40 x 30 makes them easy to recognise later.
    for (const std::string& strName : Loading::GetLoadingPictures())
        WritePicture("res/" + strName, 40, 30, true);
    Loading* pScene = StartLoading();
    ASSERT_NE(pScene, nullptr);
    for (const std::string& strName : Loading::GetLoadingPictures())
    {
        // The cache key is the full path, the same one under which the layout's sprites look the
        // picture up.
        Texture* pTexture = TextureCache::GetInstance().GetTextureForKey(FullPath("res/" + strName));
        ASSERT_NE(pTexture, nullptr) << strName;
        EXPECT_EQ(pTexture->GetSize(), Size(40.0f, 30.0f)) << strName;
    }
    // The layout's sprites found them: the dots have the picture's size.
    ASSERT_EQ(pScene->m_vecDots.size(), 4u);
    EXPECT_EQ(pScene->m_vecDots[0]->GetContentSize(), Size(40.0f, 30.0f));
}

// A loading picture that does not decode is reported once, by the loader that unscrambles it: the layout's sprite
// of the same path does not read the scrambled file again as a plain picture and report a wrong signature.
TEST_F(LoadingTest, ALoadingPictureThatFailsGivesOneLineNamingIt)
{
    for (const std::string& strName : Loading::GetLoadingPictures())
        WritePicture("res/" + strName, 40, 30, true);
    // Replaces one of the four good pictures. The doubled "res" is right: the list's name starts
    // with "res/" itself and lies below the resource folder of that name.
    WritePicture("res/res/velora/home/UI-3.jpg", Image::GetMaxTextureSide() + 1, 1, true); // wider than a texture
    // Capturing has to start before the scene does, because the failure is reported during its
    // creation.
    LogCapture log;
    ASSERT_NE(StartLoading(), nullptr);
    EXPECT_EQ(log.Count("home/UI-3.jpg"), 1) << ::testing::PrintToString(log.m_vecLines);
    EXPECT_EQ(log.Count("declares " + std::to_string(Image::GetMaxTextureSide() + 1) + "x1 pixels"), 1);
    EXPECT_EQ(TextureCache::GetInstance().GetTextureForKey(FullPath("res/res/velora/home/UI-3.jpg")), nullptr);
    // Asking for the picture again gives null again, and the count below shows that no second line
    // is logged.
    EXPECT_EQ(TextureCache::GetInstance().AddImage("res/velora/home/UI-3.jpg"), nullptr);
    EXPECT_EQ(log.Count("home/UI-3.jpg"), 1);
}

TEST_F(LoadingTest, PreloadsArriveInOrderAndTheLastOneSetsTheMarker)
{
    const std::vector<std::string>& vecList = Loading::GetPreloadList();
    // The test writes just the first and the last picture of the list, in different sizes so that
    // they cannot be confused.
    WritePicture("res/" + vecList[0], 8, 8, true);
    WritePicture("res/" + vecList.back(), 12, 10, true);
    Loading* pScene = StartLoading();
    ASSERT_NE(pScene, nullptr);
    EXPECT_FALSE(pScene->m_bOver);
    // Completes every queued request within this call, so the test needs no frames and no waiting
    // for the loader thread.
    TextureCache::GetInstance().FinishAsync();
    // The count covers the whole list and not merely the two pictures written above; the marker
    // depends on reaching its end.
    EXPECT_EQ(pScene->m_nLoaded, 154);
    EXPECT_TRUE(pScene->m_bOver);
    // Unscrambled on the loader thread, cached under the full path.
    Texture* pLast = TextureCache::GetInstance().GetTextureForKey(FullPath("res/" + vecList.back()));
    ASSERT_NE(pLast, nullptr);
    EXPECT_EQ(pLast->GetSize(), Size(12.0f, 10.0f));
}

TEST_F(LoadingTest, DotsStepEveryFifthOfASecondAndWrapAround)
{
    Loading* pScene = StartLoading();
    ASSERT_NE(pScene, nullptr);
    ASSERT_EQ(pScene->m_vecDots.size(), 4u);
    // Counts the visible dots; which ones they are is checked at the end for the last step.
    auto shown = [&]
    {
        int n = 0;
        for (const Node* pDot : pScene->m_vecDots)
            n += pDot->IsVisible() ? 1 : 0;
        return n;
    };
    std::vector<int> vecShown;
    for (int nStep = 0; nStep < 6; ++nStep)
    {
        Tick(12); // 0.2 s
        vecShown.push_back(shown());
    }
    // One more dot per step up to four, then a step with none: a cycle of five steps, or one
    // second. The sixth step is the first one over again.
    EXPECT_EQ(vecShown, (std::vector<int>{1, 2, 3, 4, 0, 1}));
    // A single dot is showing now, and it has to be the first of the row.
    EXPECT_TRUE(pScene->m_vecDots[0]->IsVisible());
    EXPECT_FALSE(pScene->m_vecDots[1]->IsVisible());
}

TEST_F(LoadingTest, MenuFollowsOneToOnePointTwoSecondsAfterTheLastPreload)
{
    // The finish timer starts from the dot timer's remainder: cover a small and a large one.
    for (int nFramesBefore : {0, 7, 11})
    {
        // Every round needs a new scene with its dot timer at zero, so the director is reset and
        // given its screen size again.
        Director::GetInstance().Reset();
        Director::GetInstance().SetFrameSize(720.0f, 1280.0f);
        Loading* pScene = StartLoading();
        ASSERT_NE(pScene, nullptr);
        // Moves into the dot timer's 12-frame period by 0, 0.117 or 0.183 s before the preloads
        // end.
        Tick(nFramesBefore);
        TextureCache::GetInstance().FinishAsync();
        ASSERT_TRUE(pScene->m_bOver);
        const float fAfter = TicksUntilSwitch(200);
        // The remainder can shift the delay by up to one dot step of 0.2 s, so a range is checked.
        // With the tolerances it runs from 0.992 to 1.225 s, which admits 60 to 73 frames.
        EXPECT_GE(fAfter, 1.0f - 0.5f * kFrame) << nFramesBefore;
        EXPECT_LE(fAfter, 1.2f + 1.5f * kFrame) << nFramesBefore;
        Tick(13); // the fade's first half
        EXPECT_NE(dynamic_cast<HelloWorld*>(Director::GetInstance().GetRunningScene()), nullptr);
    }
}

// A tree still arriving (the browser page's): past the finish delay the dots go on until every file is in, since
// the menu reads its files on the main thread, which cannot wait for them.
TEST_F(LoadingTest, MenuWaitsForFilesStillOnTheirWay)
{
    FileUtils& files = FileUtils::GetInstance();
    // A full path below the default root; the delivery further down has to name the file by this
    // same string.
    const std::string strComing = files.GetDefaultRoot() + "res/csb/still_coming.csb";
    files.ExpectFiles("", {strComing});
    Loading* pScene = StartLoading();
    ASSERT_NE(pScene, nullptr);
    TextureCache::GetInstance().FinishAsync();
    ASSERT_TRUE(pScene->m_bOver);
    // 150 frames are 2.5 s, twice the longest delay, so a timer that ignored the missing file
    // would have switched long before.
    EXPECT_LT(TicksUntilSwitch(150), 0.0f) << "1.2 s and more after the last preload, one file is still coming";
    EXPECT_EQ(Director::GetInstance().GetRunningScene(), pScene);
    files.FileDelivered(strComing);
    // A limit of two frames shows that the delay is not run a second time once the file is there.
    const float fAfter = TicksUntilSwitch(2);
    EXPECT_GT(fAfter, 0.0f) << "the next frame after the delivery goes on to the menu";
}

TEST_F(LoadingTest, DueGiftOpensOverTheLoadingScreenAndItsOkGoesToTheMenu)
{
    // Yesterday was the first day: today is gift day 1.
    SettingsStore& store = SettingsStore::GetInstance();
    store.SetIntegerForKey("time_data", 11);
    store.SetIntegerForKey("key_data", 0);
    Loading* pScene = StartLoading();
    ASSERT_NE(pScene, nullptr);
    ASSERT_NE(pScene->m_pRootNode, nullptr);
    // Looked up and seen visible first, so that finding them hidden later proves that the gift did
    // it.
    Node* pCaption = pScene->m_pRootNode->GetChildByName("loading");
    Node* pDots = pScene->m_pRootNode->GetChildByName("dot");
    ASSERT_NE(pCaption, nullptr);
    ASSERT_NE(pDots, nullptr);
    EXPECT_TRUE(pCaption->IsVisible());
    EXPECT_TRUE(pDots->IsVisible());
    TextureCache::GetInstance().FinishAsync();
    // 100 frames are 1.67 s, past the longest finish delay, so it is the open gift that keeps the
    // scene from switching.
    EXPECT_LT(TicksUntilSwitch(100), 0.0f);
    UIManager& ui = UIManager::GetInstance();
    ASSERT_TRUE(ui.GetUI(eUIGift));
    // Loading is over: "LOADING" and its dots would show cut off under the card on a tall screen.
    EXPECT_FALSE(pCaption->IsVisible());
    EXPECT_FALSE(pDots->IsVisible());
    EXPECT_EQ(ui.GetUIDlg(eUIGift)->GetParent(), pScene);
    EXPECT_EQ(ui.GetUIDlg(eUIGift)->GetPosition(), Vec2(360.0f, 640.0f)); // no slide
    // The starting 3 plus the 1 hint of gift day 1.
    EXPECT_EQ(DataManager::GetInstance().GetHintNumber(), 4);
    // The default of -5 is no possible counter value, so a key that was never written cannot pass
    // for a stored one.
    EXPECT_EQ(store.GetIntegerForKey("key_data", -5), 1);
    // It stays until OK.
    Tick(120);
    EXPECT_EQ(Director::GetInstance().GetRunningScene(), pScene);
    auto* pDialog = dynamic_cast<GiftDlg*>(ui.GetUIDlg(eUIGift));
    ASSERT_NE(pDialog, nullptr);
    TapNode(Find(pDialog->m_pRootNode, "btOk"));
    // Unlike the pause dialog's buttons, OK has no slide to wait for: the dialog is gone and the
    // switch has begun right after the tap.
    EXPECT_FALSE(ui.GetUI(eUIGift));
    EXPECT_TRUE(Director::GetInstance().IsInTransition());
    Tick(13);
    EXPECT_NE(dynamic_cast<HelloWorld*>(Director::GetInstance().GetRunningScene()), nullptr);
}

TEST_F(LoadingTest, BrokenGiftLayoutGoesOnToTheMenuWithoutTheGift)
{
    struct Case
    {
        const char* szName;
        const char* szBytes; // null: the file is missing
    };
    for (const Case& c : {Case{"missing", nullptr}, Case{"not a layout", "garbage, not a compiled layout"}})
    {
        SCOPED_TRACE(c.szName);
        // Gives each case fresh folders and settings. The pair runs in this order because the test
        // framework has already done one SetUp and will do the last TearDown itself.
        TearDown();
        SetUp();
        const std::filesystem::path pathLayout = m_pathRoot / "res" / "csb" / "dailybonus.csb";
        // Removing a file that is not there is no error. The first case leaves it at that, the
        // second writes its bytes in the layout's place.
        std::filesystem::remove(pathLayout);
        if (c.szBytes != nullptr) std::ofstream(pathLayout, std::ios::binary) << c.szBytes;
        SettingsStore& store = SettingsStore::GetInstance();
        store.SetIntegerForKey("time_data", 11);
        store.SetIntegerForKey("key_data", 0);
        ASSERT_NE(StartLoading(), nullptr);
        TextureCache::GetInstance().FinishAsync();
        EXPECT_GT(TicksUntilSwitch(200), 0.0f) << "the loading screen waits for a dialog that is not there";
        Tick(30);
        EXPECT_NE(dynamic_cast<HelloWorld*>(Director::GetInstance().GetRunningScene()), nullptr);
        // A dialog that could not be built must not count as open, or the scene would wait for an
        // OK that nobody can press.
        EXPECT_FALSE(UIManager::GetInstance().GetUI(eUIGift));
        // Today's gift day is taken; its hint is in the stock all the same.
        EXPECT_EQ(DataManager::GetInstance().GetHintNumber(), 4);
        EXPECT_EQ(store.GetIntegerForKey("key_data", -5), 1);
    }
}

TEST_F(LoadingTest, NoGiftOnTheFirstDayNorTwiceOnTheSameDay)
{
    struct Case
    {
        const char* szWhat;
        int nStoredDay; // -1: never stored (the first launch ever)
        int nCounter;
    } cases[] = {{"first launch", -1, 0}, {"second launch of a gift day", 12, 3}};
    for (const Case& c : cases)
    {
        Director::GetInstance().Reset();
        Director::GetInstance().SetFrameSize(720.0f, 1280.0f);
        UIManager::GetInstance().ResetForTests();
        SettingsStore& store = SettingsStore::GetInstance();
        // The round before has stored today's day, so the key is deleted first; with -1 it then
        // stays absent, as on a first launch.
        store.DeleteValueForKey("time_data");
        if (c.nStoredDay >= 0)
            store.SetIntegerForKey("time_data", c.nStoredDay);
        store.SetIntegerForKey("key_data", c.nCounter);
        // Read for each round and compared afterwards, so the test does not depend on the stock it
        // starts with.
        const int nHints = DataManager::GetInstance().GetHintNumber();
        ASSERT_NE(StartLoading(), nullptr);
        TextureCache::GetInstance().FinishAsync();
        EXPECT_GT(TicksUntilSwitch(100), 0.0f) << c.szWhat;
        EXPECT_FALSE(UIManager::GetInstance().GetUI(eUIGift)) << c.szWhat;
        EXPECT_EQ(DataManager::GetInstance().GetHintNumber(), nHints) << c.szWhat;
        // Today is noted even when there is no gift. On a first launch this is what lets the next
        // day count as gift day 1.
        EXPECT_EQ(store.GetIntegerForKey("time_data", -1), 12) << c.szWhat;
    }
}

TEST_F(LoadingTest, BackKeyDoesNothingWhileLoading)
{
    Loading* pScene = StartLoading();
    ASSERT_NE(pScene, nullptr);
    // Clears the calls made while the scene started, so that any entry left at the end comes from
    // the back key.
    JavaBridge::GetInstance().ClearCallLog();
    Director::GetInstance().DispatchKeyReleased(kKeyBack);
    Tick();
    // The key is tried again after the last preload, while the finish timer is still running; a
    // single frame keeps the test clear of the switch.
    TextureCache::GetInstance().FinishAsync();
    Director::GetInstance().DispatchKeyReleased(kKeyBack);
    Tick();
    EXPECT_EQ(Director::GetInstance().GetRunningScene(), pScene);
    EXPECT_FALSE(Director::GetInstance().IsInTransition());
    EXPECT_TRUE(JavaMethods().empty());
}

TEST_F(LoadingTest, SceneWithdrawsItsReceiverWhenDestroyed)
{
    ASSERT_NE(StartLoading(), nullptr);
    UIManager& ui = UIManager::GetInstance();
    // Makes sure that there is a receiver to withdraw; otherwise the null check at the end would
    // prove nothing.
    EXPECT_NE(ui.m_pCallBackTarget, nullptr);
    TextureCache::GetInstance().FinishAsync();
    ASSERT_GT(TicksUntilSwitch(100), 0.0f);
    Tick(13);
    Tick(); // the old scene is freed at the end of the swap frame
    EXPECT_EQ(ui.m_pCallBackTarget, nullptr);
    // Target and function both have to go, since a function left behind could still be called for
    // a scene that no longer exists.
    EXPECT_FALSE(static_cast<bool>(ui.m_pfnCallBack));
}

TEST_F(LoadingTest, RequestsOutliveAnEarlyTornDownScene)
{
    ASSERT_NE(StartLoading(), nullptr);
    Director::GetInstance().Reset(); // the scene goes while its 154 requests are still queued
    // Completes the requests after their scene is destroyed. Their callbacks must not touch it,
    // and the queue still has to empty.
    TextureCache::GetInstance().FinishAsync();
    EXPECT_EQ(TextureCache::GetInstance().GetPendingAsyncCount(), 0u);
}

TEST_F(LoadingTest, ImageDecodeUnscramblesAndRefusesPlainOrMissingFiles)
{
    WritePicture("res/img/scrambled.png", 64, 48, true);
    WritePicture("res/img/plain.png", 64, 48, false);
    // These size checks guard the test itself: one file must be longer than the scrambled stretch
    // and one shorter, so that both paths of the decoder are covered.
    ASSERT_GT(std::filesystem::file_size(m_pathRoot / "res/img/scrambled.png"), kScrambleExtent);
    WritePicture("res/img/tiny.png", 1, 1, true);
    ASSERT_LT(std::filesystem::file_size(m_pathRoot / "res/img/tiny.png"), kScrambleExtent);

    std::unique_ptr<Image> pImage = of_get_image_decode("img/scrambled.png");
    ASSERT_NE(pImage, nullptr);
    EXPECT_EQ(pImage->GetWidth(), 64);
    // With four bytes a pixel this is byte 29, the second one of pixel 7 in the first row,
    // compared with the pattern the picture was written with.
    EXPECT_EQ(pImage->GetPixels()[7 * 4 + 1], PixelByte(7 * 4 + 1));
    std::unique_ptr<Image> pTiny = of_get_image_decode("img/tiny.png");
    ASSERT_NE(pTiny, nullptr);
    EXPECT_EQ(pTiny->GetWidth(), 1);

    LogCapture log;
    // Unscrambling a plain file garbles it, so it fails like a missing one: null, and a single log
    // line with its name.
    EXPECT_EQ(of_get_image_decode("img/plain.png"), nullptr);
    EXPECT_EQ(of_get_image_decode("img/none.png"), nullptr);
    EXPECT_EQ(log.Count("img/plain.png"), 1);
    EXPECT_EQ(log.Count("img/none.png"), 1);

    Texture* pTexture = of_get_texture_decode("img/scrambled.png");
    ASSERT_NE(pTexture, nullptr);
    EXPECT_EQ(TextureCache::GetInstance().GetTextureForKey(FullPath("res/img/scrambled.png")), pTexture);
    // The short name leads to the same texture as the full path, so callers may use either without
    // loading the picture twice.
    EXPECT_EQ(TextureCache::GetInstance().GetTextureForKey("img/scrambled.png"), pTexture);
    EXPECT_EQ(of_get_texture_decode("img/none.png"), nullptr);
}
