// The dialog registry: showing and hiding with the shared mask and the slides, the drop of requests while a
// slide runs, the reset at scene switches, the button pop-in with one count per pop-in, the ribbon bursts and
// the button dispatch.

#include "ShellFixture.h"

#include "engine/core/LayerColor.h"
#include "engine/fx/ParticleSystem.h"
#include "game/scenes/HelloWorld.h"
#include "game/ui/PauseDlg.h"

using namespace ShellTest;

namespace
{
// Exercises the dialog registry against plain scenes: ShowUI enters a dialog and its mask, HideUI
// takes them out, BtnAnimation pops buttons in, and BtnClick acts on the kind a dialog is
// registered under. The manager is a singleton, so its registry, slide flag and button count are
// shared state that the fixture resets around each test. Time moves only through Tick, so frame
// counts decide whether a slide or pop-in is still running. A slide lasts about 0.3 s, and
// requests made during it are dropped, so a test has to let it end before the next ShowUI or
// HideUI can work.
class UIManagerTest : public ShellFixture
{
protected:
    UIManager& UI() { return UIManager::GetInstance(); }

    // Repeats the fixture's steps for another screen size. The frame size is set before InitView,
    // and the manager is reset last so that nothing registered for the previous size is left over.
    void SetScreen(float fW, float fH)
    {
        Director::GetInstance().Reset();
        Director::GetInstance().SetFrameSize(fW, fH);
        InitView();
        UI().ResetForTests();
    }
};

// Receives the UI manager's codes.
class Receiver : public Node
{
public:
    // Keeps the codes in order of arrival, so a test can check both which codes came and that none
    // came twice.
    void OnCode(int nCode) { m_vecCodes.push_back(nCode); }
    std::vector<int> m_vecCodes;
};

// Plain nodes are enough, as the pop-in works on Node pointers. The parent owns them, so the
// returned pointers are valid only as long as it keeps them.
std::vector<Node*> MakeButtons(Node* pParent, int n)
{
    std::vector<Node*> vec;
    for (int i = 0; i < n; ++i)
        vec.push_back(pParent->AddChild(Node::Create()));
    return vec;
}
} // namespace

TEST_F(UIManagerTest, SlideInRegistersAtOnceAndDropsRequestsUntilItHasEnded)
{
    // The second size has another aspect ratio, so positions tied to one fixed screen would fail.
    for (const Size& szFrame : {Size(720, 1280), Size(1080, 2340)})
    {
        SetScreen(szFrame.width, szFrame.height);
        const float fW = g_szScreen.width;
        const float fH = g_szScreen.height;
        Scene* pScene = RunPlainScene();
        UI().ShowUI(pScene, eUIPause, true);
        Node* pDialog = UI().GetUIDlg(eUIPause);
        ASSERT_NE(pDialog, nullptr);
        EXPECT_TRUE(UI().GetUI(eUIPause));
        EXPECT_TRUE(UI().m_bMoving);
        EXPECT_EQ(pDialog->GetParent(), pScene);
        EXPECT_EQ(pDialog->GetLocalZOrder(), 100);
        // The dialog starts one screen width to the right of its resting place: on a 720 wide
        // screen it moves from x 1080 to 360.
        EXPECT_EQ(pDialog->GetPosition(), Vec2(1.5f * fW, 0.5f * fH));
        // The mask covers the screen exactly, just below the dialog.
        Node* pMask = nullptr;
        // The mask has no accessor of its own here, so it is recognised by its type among the
        // scene's children.
        for (Node* pChild : pScene->GetChildren())
            if (dynamic_cast<LayerColor*>(pChild) != nullptr)
                pMask = pChild;
        ASSERT_NE(pMask, nullptr);
        EXPECT_EQ(UI().GetMaskParent(), pScene);
        EXPECT_EQ(pMask->GetLocalZOrder(), 99);
        EXPECT_EQ(pMask->GetBoundingBox(), Rect(0.0f, 0.0f, fW, fH));
        EXPECT_EQ(pMask->GetOpacity(), 128);

        // Requests during the slide are dropped, not queued.
        const size_t nChildren = pScene->GetChildrenCount();
        // Covers hiding by kind and by node as well as showing, with and without a slide. The
        // unchanged child count proves that not even a node was added for the gift.
        UI().HideUI(eUIPause, true);
        UI().HideUI(pDialog, false);
        UI().ShowUI(pScene, eUIGift, false);
        EXPECT_EQ(pScene->GetChildrenCount(), nChildren);
        EXPECT_TRUE(UI().GetUI(eUIPause));
        EXPECT_FALSE(UI().GetUI(eUIGift));

        Tick(17); // 0.283 s
        EXPECT_TRUE(UI().m_bMoving);
        // 19 frames make 0.317 s, so the end of the slide is pinned between 0.283 s and there.
        Tick(2);
        EXPECT_FALSE(UI().m_bMoving);
        EXPECT_EQ(pDialog->GetPosition(), Vec2(0.5f * fW, 0.5f * fH));

        // Slide out: registered until the slide has ended, then gone with the mask.
        UI().HideUI(pDialog, true);
        EXPECT_TRUE(UI().m_bMoving);
        Tick(17);
        // The entry has to stay while the dialog is still moving on screen, otherwise the same
        // kind could be shown twice.
        EXPECT_TRUE(UI().GetUI(eUIPause));
        EXPECT_EQ(pDialog->GetParent(), pScene);
        Tick(2);
        EXPECT_FALSE(UI().GetUI(eUIPause));
        EXPECT_FALSE(UI().m_bMoving);
        EXPECT_EQ(UI().GetMaskParent(), nullptr);
        // The earlier count included the dialog and the mask, and both are gone now.
        EXPECT_EQ(pScene->GetChildrenCount(), nChildren - 2);
    }
}

TEST_F(UIManagerTest, WithoutSlideShowingAndHidingAreImmediate)
{
    Scene* pScene = RunPlainScene();
    UI().ShowUI(pScene, eUIPause, false);
    Node* pDialog = UI().GetUIDlg(eUIPause);
    ASSERT_NE(pDialog, nullptr);
    EXPECT_FALSE(UI().m_bMoving);
    EXPECT_EQ(pDialog->GetPosition(), Vec2(360.0f, 640.0f));
    EXPECT_EQ(UI().GetMaskParent(), pScene);
    UI().HideUI(pDialog, false);
    EXPECT_FALSE(UI().GetUI(eUIPause));
    // The removed dialog may still be read because no frame has passed; nodes are destroyed at the
    // end of the frame.
    EXPECT_EQ(pDialog->GetParent(), nullptr);
    EXPECT_EQ(UI().GetMaskParent(), nullptr);
    // Hiding what is not registered is ignored.
    UI().HideUI(pScene, false);
    // Neither a node that was never registered nor a kind already closed may change anything.
    UI().HideUI(eUIPause, false);
    EXPECT_EQ(pScene->GetChildrenCount(), 0u);
}

TEST_F(UIManagerTest, RateDialogGoesAboveItsParentWithoutAMaskOfItsOwn)
{
    Scene* pScene = RunPlainScene();
    UI().ShowUI(pScene, eUIPause, false);
    Node* pParent = UI().GetUIDlg(eUIPause);
    UI().ShowUI(pParent, eUIRate, false);
    Node* pRate = UI().GetUIDlg(eUIRate);
    ASSERT_NE(pRate, nullptr);
    EXPECT_EQ(pRate->GetParent(), pParent);
    // Above the ribbons (110) of the success dialog it opens over.
    EXPECT_EQ(pRate->GetLocalZOrder(), 120);
    // The mask still belongs to the pause dialog below, so it stays in the scene instead of moving
    // to the rate dialog's parent.
    EXPECT_EQ(UI().GetMaskParent(), pScene);
    // Its centre sits on the parent's origin, which is the screen centre.
    EXPECT_EQ(pRate->ConvertToWorldSpace(Vec2(0.0f, 0.0f)), Vec2(360.0f, 640.0f));
    UI().HideUI(pRate, false);
    EXPECT_FALSE(UI().GetUI(eUIRate));
    EXPECT_TRUE(UI().GetUI(eUIPause));
    // Closing the upper dialog must not take away the mask that the lower one still needs.
    EXPECT_EQ(UI().GetMaskParent(), pScene);
}

TEST_F(UIManagerTest, ResetForgetsEveryDialogWithoutTouchingTheNodes)
{
    Scene* pScene = RunPlainScene();
    UI().ShowUI(pScene, eUIPause, true);
    Node* pDialog = UI().GetUIDlg(eUIPause);
    UI().ResetUI();
    // The loop counts through the enum, so it covers the kinds only as long as they lie between
    // these two values.
    for (int nKind = eUIGameOver; nKind <= eUIVideoReward; ++nKind)
        EXPECT_FALSE(UI().GetUI(static_cast<eUIType>(nKind))) << nKind;
    EXPECT_FALSE(UI().m_bMoving);
    // The nodes stay with their scene, which destroys them together with itself.
    EXPECT_EQ(pDialog->GetParent(), pScene);
}

TEST_F(UIManagerTest, MaskFollowsToTheNextSceneAfterItsSceneIsGone)
{
    Scene* pFirst = RunPlainScene();
    UI().ShowUI(pFirst, eUIPause, false);
    ASSERT_EQ(UI().GetMaskParent(), pFirst);
    UI().ResetUI();
    // A scene is already running, so this goes through ReplaceScene.
    Scene* pSecond = RunPlainScene(); // the first scene and the mask in it go at the end of the frame
    Tick();
    UI().ShowUI(pSecond, eUIPause, false);
    // The mask of the first scene was destroyed with it, so ShowUI must not reuse that node.
    EXPECT_EQ(UI().GetMaskParent(), pSecond);
    int nMasks = 0;
    for (Node* pChild : pSecond->GetChildren())
        nMasks += dynamic_cast<LayerColor*>(pChild) != nullptr ? 1 : 0;
    // Exactly one: none would leave the scene uncovered, two would darken it twice.
    EXPECT_EQ(nMasks, 1);
}

TEST_F(UIManagerTest, KindsWithoutADialogShowNothing)
{
    Scene* pScene = RunPlainScene();
    // One kind comes from the enum, the other two are plain numbers cast to it. A slide is
    // requested on purpose, to see that the flag is not raised.
    for (int nKind : {static_cast<int>(eUIReserved), 42, -1})
        UI().ShowUI(pScene, static_cast<eUIType>(nKind), true);
    EXPECT_TRUE(UI().m_mapUI.empty());
    // With no dialog there would be no slide to lower the flag again, and every later request
    // would be dropped until a reset.
    EXPECT_FALSE(UI().m_bMoving);
    EXPECT_EQ(pScene->GetChildrenCount(), 0u);
}

TEST_F(UIManagerTest, PopInStaggersButtonsAndCallsBackOnceWhenTheLastHasSettled)
{
    Scene* pScene = RunPlainScene();
    std::vector<Node*> vecButtons = MakeButtons(pScene, 3);
    int nCalls = 0;
    UI().BtnAnimation(vecButtons, [&] { ++nCalls; });
    // The buttons are shrunk at once, not at their delayed start, or they would show at full size
    // while waiting.
    for (Node* pButton : vecButtons)
        EXPECT_EQ(pButton->GetScale(), 0.0f);
    EXPECT_EQ(UI().m_nBtnAnimCt, 3);
    // Starts at 0.1, 0.4 and 0.7 s.
    const float afStart[] = {0.1f, 0.4f, 0.7f};
    float fTime = 0.0f;
    // Minus one means not seen yet, so only the first frame with a visible scale is recorded.
    std::vector<float> vecStarted(3, -1.0f);
    float fCalledAt = -1.0f;
    // 120 frames are 2 s, well past the expected 1.3 s, so a second callback would be noticed.
    for (int nFrame = 0; nFrame < 120; ++nFrame)
    {
        Tick();
        fTime += kFrame;
        for (size_t i = 0; i < 3; ++i)
            if (vecStarted[i] < 0.0f && vecButtons[i]->GetScale() > 0.0f)
                vecStarted[i] = fTime;
        if (fCalledAt < 0.0f && nCalls > 0)
            fCalledAt = fTime;
    }
    // A start shows up only in a frame after it, so one frame is added and about one frame either
    // way is allowed: the first button may appear between roughly 0.1 and 0.133 s. The extra 0.01
    // absorbs float rounding.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(vecStarted[i], afStart[i] + kFrame, 1.01f * kFrame) << i;
    EXPECT_NEAR(fCalledAt, 1.3f, 1.01f * kFrame);
    EXPECT_EQ(nCalls, 1);
    EXPECT_EQ(UI().m_nBtnAnimCt, 0);
    for (Node* pButton : vecButtons)
    {
        EXPECT_FLOAT_EQ(pButton->GetScaleX(), 1.0f);
        EXPECT_FLOAT_EQ(pButton->GetScaleY(), 1.0f);
    }
}

TEST_F(UIManagerTest, OverlappingPopInsEachWaitForTheirOwnButtons)
{
    Scene* pScene = RunPlainScene();
    std::vector<float> vecFirst, vecSecond;
    float fTime = 0.0f;
    UI().BtnAnimation(MakeButtons(pScene, 3), [&] { vecFirst.push_back(fTime); });
    for (int i = 0; i < 30; ++i, fTime += kFrame)
        Tick(); // 0.5 s
    UI().BtnAnimation(MakeButtons(pScene, 1), [&] { vecSecond.push_back(fTime); });
    // At 0.5 s none of the first three has settled, as the earliest does so at 0.1 + 0.6 = 0.7 s,
    // so the new button makes four.
    EXPECT_EQ(UI().m_nBtnAnimCt, 4);
    for (int i = 0; i < 90; ++i)
    {
        // The time advances before the tick here, so a callback within the frame records the time
        // at which that frame ends.
        fTime += kFrame;
        Tick();
    }
    ASSERT_EQ(vecFirst.size(), 1u);
    ASSERT_EQ(vecSecond.size(), 1u);
    EXPECT_NEAR(vecFirst[0], 1.3f, 1.01f * kFrame);
    // One button needs 0.1 + 0.6 = 0.7 s, so the later pop-in finishes at 1.2 s, before the first
    // one at 1.3 s. A single shared counter would hold its callback back.
    EXPECT_NEAR(vecSecond[0], 0.5f + 0.7f, 1.01f * kFrame);
    EXPECT_EQ(UI().m_nBtnAnimCt, 0);
}

TEST_F(UIManagerTest, PopInOfADialogClosedEarlyStopsCounting)
{
    Scene* pScene = RunPlainScene();
    Node* pDialog = pScene->AddChild(Node::Create());
    int nCalls = 0;
    UI().BtnAnimation(MakeButtons(pDialog, 3), [&] { ++nCalls; });
    UI().BtnAnimation(MakeButtons(pScene, 1));
    EXPECT_EQ(UI().m_nBtnAnimCt, 4);
    TickSeconds(0.8f); // the first button of the dialog has settled, two have not
    // The single button of the scene has settled at 0.7 s as well, which leaves 4 - 2 = 2.
    EXPECT_EQ(UI().m_nBtnAnimCt, 2);
    pDialog->RemoveFromParent();
    Tick(2);
    // The two unsettled buttons can no longer finish by themselves, so their share has to be taken
    // off when they go.
    EXPECT_EQ(UI().m_nBtnAnimCt, 0) << "the closed dialog's buttons still count";
    TickSeconds(2.0f);
    // A pop-in that was cut short must not call back, since its dialog no longer exists.
    EXPECT_EQ(nCalls, 0);
    EXPECT_EQ(UI().m_nBtnAnimCt, 0);
}

// The old scene goes on running through the first half of the fade after ResetUI: its dialogs' slides and
// pop-ins finish there, and must leave the next scene's dialogs alone.
TEST_F(UIManagerTest, SlidesAndPopInsOfTheOldSceneFinishWithoutTouchingTheNextOnes)
{
    Scene* pScene = RunPlainScene();
    int nOldCalls = 0;
    // This slide would end about 0.3 s from here. The times below overlap it with a slide that
    // starts after the reset.
    UI().ShowUI(pScene, eUIPause, true);
    Node* pOldDialog = UI().GetUIDlg(eUIPause);
    ASSERT_NE(pOldDialog, nullptr);
    UI().BtnAnimation(MakeButtons(pOldDialog, 2), [&] { ++nOldCalls; });
    TickSeconds(0.1f);

    UI().ResetUI();
    Node* pNextScene = pScene->AddChild(Node::Create()); // stands for the next scene, built before the swap
    // Accepted although the old slide is still running, because ResetUI lowered the flag. This
    // slide starts at 0.1 s and ends near 0.4 s.
    UI().ShowUI(pNextScene, eUIHint, true);
    ASSERT_TRUE(UI().GetUI(eUIHint));
    EXPECT_TRUE(UI().m_bMoving);
    // Now at 0.35 s, between the two ends at 0.3 s and 0.4 s.
    TickSeconds(0.25f); // the old slide has ended, the new one has not
    EXPECT_TRUE(UI().m_bMoving) << "the old dialog's slide ended the new one's";
    UI().ShowUI(pNextScene, eUIPause, true);
    EXPECT_FALSE(UI().GetUI(eUIPause)) << "a request within the new slide must be dropped";
    // Now at 0.55 s, past the end of the new slide.
    TickSeconds(0.2f);
    EXPECT_FALSE(UI().m_bMoving);

    // A hide slide of the old scene that ends now leaves the new registry and slide flag alone too.
    UI().ShowUI(pNextScene, eUIPause, false);
    Node* pNextPause = UI().GetUIDlg(eUIPause);
    ASSERT_NE(pNextPause, nullptr);
    UI().HideUI(pNextPause, true);
    ASSERT_TRUE(UI().m_bMoving);
    // Half way through the hide slide, so it ends about 0.15 s after the reset below.
    TickSeconds(0.15f);
    UI().ResetUI();
    UI().ShowUI(pNextScene, eUIGift, false);
    ASSERT_TRUE(UI().GetUI(eUIGift));
    UI().ShowUI(pNextScene, eUIRate, true);
    // The old hide slide has ended by now, while the rate dialog's slide still has about 0.1 s to
    // go.
    TickSeconds(0.2f);
    EXPECT_TRUE(UI().m_bMoving) << "the old hide slide ended the new slide";
    TickSeconds(2.0f);
    EXPECT_TRUE(UI().GetUI(eUIGift));
    // The old buttons stayed in the tree and would have settled about 1 s after their start, long
    // before now, so the reset itself must have cancelled the callback.
    EXPECT_EQ(nOldCalls, 0) << "the old dialog's pop-in called back into the next scene";
}

TEST_F(UIManagerTest, EmptyPopInNeverCallsBack)
{
    RunPlainScene();
    int nCalls = 0;
    UI().BtnAnimation({}, [&] { ++nCalls; });
    Tick(120);
    // The callback hangs on the last button settling, and an empty list has no last button.
    EXPECT_EQ(nCalls, 0);
    EXPECT_EQ(UI().m_nBtnAnimCt, 0);
}

TEST_F(UIManagerTest, RibbonBurstsGoAboveTheDialogsAcrossTheScreen)
{
    // The fixture copies the particle files only when they have been built, so their absence is
    // reported here rather than as a wrong count of bursts.
    ASSERT_TRUE(FileUtils::GetInstance().IsFileExist("plist/caidai1.plist")) << "the asset build has no ribbon bursts";
    Scene* pScene = RunPlainScene();
    UI().PlayParticle(pScene);
    std::vector<Node*> vecBursts;
    for (Node* pChild : pScene->GetChildren())
        if (dynamic_cast<ParticleSystem*>(pChild) != nullptr)
            vecBursts.push_back(pChild);
    ASSERT_EQ(vecBursts.size(), 3u);
    // The bursts stand at one, two and three quarters of the 720 wide screen, listed in the order
    // of the scene's children.
    const float afX[] = {180.0f, 360.0f, 540.0f};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(vecBursts[i]->GetLocalZOrder(), 110);
        EXPECT_EQ(vecBursts[i]->GetPosition(), Vec2(afX[i], 840.0f));
        // Each burst removes itself when it ends, so no caller has to keep track of it.
        EXPECT_TRUE(static_cast<ParticleSystem*>(vecBursts[i])->IsAutoRemoveOnFinish());
    }
}

TEST_F(UIManagerTest, ButtonsOfUnregisteredDialogsOrWithoutAModeDoNothing)
{
    Scene* pScene = RunPlainScene();
    auto pLoose = Node::Create();
    Node* pUnregistered = pScene->AddChild(std::move(pLoose));
    // Runs through the button codes by number on a node the registry does not know.
    for (int nButton = eBtnNextLevel; nButton <= eBtnRewardOk; ++nButton)
        UI().BtnClick(pUnregistered, static_cast<eBtnType>(nButton));
    EXPECT_TRUE(JavaMethods().empty());
    EXPECT_FALSE(Director::GetInstance().IsInTransition());

    // Mode 2 (none chosen yet): replay and menu do nothing.
    UI().ShowUI(pScene, eUIPause, false);
    Node* pPause = UI().GetUIDlg(eUIPause);
    JavaBridge::GetInstance().ClearCallLog();
    // Set explicitly, because replay and menu choose what to do by the mode.
    DataManager::GetInstance().m_nGameMode = kGameModeNone;
    UI().BtnClick(pPause, eBtnReplay);
    UI().BtnClick(pPause, eBtnMenu);
    EXPECT_TRUE(JavaMethods().empty());
    EXPECT_FALSE(Director::GetInstance().IsInTransition());
    // The dialog stays open, so the player is not left without it when nothing else happens.
    EXPECT_TRUE(UI().GetUI(eUIPause));
}

TEST_F(UIManagerTest, ArcadeMenuKeepsTheSavedGameAndReplayForgetsIt)
{
    Scene* pScene = RunPlainScene();
    DataManager& data = DataManager::GetInstance();
    data.m_nGameMode = kGameModeArcade;
    SettingsStore& store = SettingsStore::GetInstance();
    // Stands for a saved arcade game: one map entry and the current score.
    store.SetIntegerForKey(DataManager::MapKey(4, 4), 3);
    store.SetIntegerForKey("score_current", 12);

    UI().ShowUI(pScene, eUIPause, false);
    JavaBridge::GetInstance().ClearCallLog();
    UI().BtnClick(UI().GetUIDlg(eUIPause), eBtnMenu);
    ASSERT_NE(LastJavaCall("SetUmengWin"), nullptr);
    EXPECT_EQ(LastJavaCall("SetUmengWin")->m_vecArgs, (std::vector<JavaArg>{0, 0}));
    EXPECT_FALSE(UI().GetUI(eUIPause)); // the switch forgets the dialogs
    EXPECT_TRUE(Director::GetInstance().IsInTransition());
    // 13 frames are about 0.217 s, by which time the menu has replaced the old scene.
    Tick(13);
    EXPECT_NE(dynamic_cast<HelloWorld*>(Director::GetInstance().GetRunningScene()), nullptr);
    // The default of -1 differs from both stored values, so a lost key would be noticed.
    EXPECT_EQ(store.GetIntegerForKey(DataManager::MapKey(4, 4), -1), 3);
    EXPECT_EQ(store.GetIntegerForKey("score_current", -1), 12);

    Scene* pNext = RunPlainScene();
    UI().ShowUI(pNext, eUIPause, false);
    UI().BtnClick(UI().GetUIDlg(eUIPause), eBtnReplay);
    EXPECT_EQ(store.GetIntegerForKey(DataManager::MapKey(4, 4), -1), -1);
    // A missing key would give -1, so the score has really been written as 0. The map entry above
    // reads as -1, which is what a missing key gives.
    EXPECT_EQ(store.GetIntegerForKey("score_current", -1), 0);
}

TEST_F(UIManagerTest, CodesReachTheReceiverOnlyWhileItIsRegistered)
{
    Scene* pScene = RunPlainScene();
    auto* pReceiver = pScene->AddChild(std::make_unique<Receiver>());
    UI().setCallBackFunc(pReceiver, &Receiver::OnCode);

    UI().ShowUI(pScene, eUIPause, false);
    Node* pDialog = UI().GetUIDlg(eUIPause);
    // The gift's OK closes without a slide, then hands 13 on; relive hands 8 on, then slides out.
    UI().m_mapUI[pDialog] = eUIGift;
    UI().BtnClick(pDialog, eBtnGiftOk);
    EXPECT_FALSE(UI().GetUI(eUIGift));
    EXPECT_FALSE(UI().m_bMoving);
    EXPECT_EQ(pReceiver->m_vecCodes, (std::vector<int>{13}));

    // This can follow at once because the gift closed without a slide; a running one would have
    // dropped the request.
    UI().ShowUI(pScene, eUIPause, false);
    pDialog = UI().GetUIDlg(eUIPause);
    UI().m_mapUI[pDialog] = eUIGameOver;
    UI().BtnClick(pDialog, eBtnRelive);
    // Read before any frame has passed: the code is handed on at the click, not when the slide
    // ends.
    EXPECT_EQ(pReceiver->m_vecCodes, (std::vector<int>{13, 8}));
    EXPECT_TRUE(UI().m_bMoving);
    TickSeconds(0.35f);
    EXPECT_FALSE(UI().GetUI(eUIGameOver));

    // The type has to be spelled out, as it cannot be deduced from null pointers.
    UI().setCallBackFunc<Receiver>(nullptr, nullptr);
    UI().ShowUI(pScene, eUIPause, false);
    pDialog = UI().GetUIDlg(eUIPause);
    UI().m_mapUI[pDialog] = eUIGift;
    UI().BtnClick(pDialog, eBtnGiftOk);
    // Unchanged, so the click went to nobody and the earlier receiver was not called.
    EXPECT_EQ(pReceiver->m_vecCodes, (std::vector<int>{13, 8}));
}

TEST_F(UIManagerTest, HintButtonsOverSomethingElseThanAPuzzleSceneRewardNobody)
{
    Scene* pScene = RunPlainScene();
    auto pHint = Node::Create();
    Node* pDialog = pScene->AddChild(std::move(pHint));
    // A bare node entered as a hint dialog. Its parent is a plain scene, so there is no puzzle to
    // receive a reward.
    UI().m_mapUI[pDialog] = eUIHint;
    const int nHints = DataManager::GetInstance().GetHintNumber();
    UI().BtnClick(pDialog, eBtnHintRate);
    EXPECT_EQ(JavaCount("on_Rate"), 1);
    EXPECT_TRUE(DataManager::GetInstance().GetRateState());
    EXPECT_EQ(SettingsStore::GetInstance().GetIntegerForKey("CorvaneRate", 0), 1);
    // The rating is recorded and the Java side is called, but the number of hints stays as it was.
    EXPECT_EQ(DataManager::GetInstance().GetHintNumber(), nHints);
    UI().BtnClick(pDialog, eBtnHintVideo);
    EXPECT_EQ(JavaCount("play_Video"), 1);
    // The video is requested, yet no node is left waiting for its reward.
    EXPECT_EQ(VideoAdState::GetInstance().m_pWaitNode, nullptr);
    UI().BtnClick(pDialog, eBtnHintClose);
    EXPECT_TRUE(UI().m_bMoving);
    // 21 frames, past the 0.3 s slide.
    TickSeconds(0.35f);
    EXPECT_FALSE(UI().GetUI(eUIHint));
    EXPECT_FALSE(Director::GetInstance().IsInTransition());
}

TEST_F(UIManagerTest, DialogDestroyedWithItsParentLeavesTheRegistry)
{
    Scene* pScene = RunPlainScene();
    auto pHolder = Node::Create();
    Node* pHolderRaw = pScene->AddChild(std::move(pHolder));
    UI().ShowUI(pHolderRaw, eUIPause, false);
    ASSERT_TRUE(UI().GetUI(eUIPause));
    pHolderRaw->RemoveFromParent(); // not through the manager
    EXPECT_TRUE(UI().GetUI(eUIPause)); // still alive until the end of the frame
    Tick();
    // Destroying the node has to remove its entry too, otherwise GetUIDlg would hand out a pointer
    // to a dead dialog.
    EXPECT_FALSE(UI().GetUI(eUIPause));
    EXPECT_EQ(UI().GetUIDlg(eUIPause), nullptr);
}
