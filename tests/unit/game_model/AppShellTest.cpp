// Screen metrics, scene switching and the back-key base.

#include "GameModelFixture.h"

#include "engine/core/Event.h"
#include "game/app/KeyboardBase.h"
#include "game/app/SwitchScene.h"

using namespace GameModelTest;

// Exercises three pieces of app glue through the Director singleton: choosing a resolution policy
// from the frame's shape, passing released keys to the running scene, and replacing scenes with a
// fade. Scenes are handed over by unique_ptr, so the tests keep a raw pointer from before the move
// to recognise them afterwards.
class AppShellTest : public GameModelFixture
{
};

TEST_F(AppShellTest, InitViewPicksThePolicyByAspect)
{
    struct Case
    {
        float fW, fH;
        eResolutionPolicy ePolicy;
        Size szScreen;
    } cases[] = {
        {1080, 2340, eResolutionPolicyFixedWidth, {720, 1560}},
        {1536, 2048, eResolutionPolicyFixedHeight, {960, 1280}},
        {720, 1280, eResolutionPolicyFixedHeight, {720, 1280}},
    };
    // Against the 720 x 1280 design, 1080 x 2340 is narrower and keeps the width: scale 1.5 gives
    // 2340 / 1.5 = 1560. 1536 x 2048 is wider and keeps the height: scale 1.6 gives 1536 / 1.6 =
    // 960. An exact match takes the fixed height.
    for (const Case& c : cases)
    {
        Director::GetInstance().SetFrameSize(c.fW, c.fH);
        InitView();
        EXPECT_EQ(Director::GetInstance().GetResolutionPolicy(), c.ePolicy) << c.fW << "x" << c.fH;
        EXPECT_NEAR(g_szScreen.width, c.szScreen.width, 0.01f);
        EXPECT_NEAR(g_szScreen.height, c.szScreen.height, 0.01f);
    }
    EXPECT_EQ(g_szDesign, Size(720, 1280));
}

namespace
{
class BackScene : public KeyboardBase
{
public:
    void onKeyReleased(int nKeyCode, Event*) override { m_vecKeys.push_back(nKeyCode); }
    std::vector<int> m_vecKeys;
};
} // namespace

TEST_F(AppShellTest, KeyboardBaseDeliversKeysToItsScene)
{
    auto pScene = std::make_unique<BackScene>();
    ASSERT_TRUE(pScene->Init());
    BackScene* pRaw = pScene.get();
    Director::GetInstance().RunWithScene(std::move(pScene));
    Director::GetInstance().DispatchKeyReleased(kKeyBack);
    Director::GetInstance().DispatchKeyReleased(42);
    EXPECT_EQ(pRaw->m_vecKeys, (std::vector<int>{kKeyBack, 42}));
}

TEST_F(AppShellTest, SwitchSceneForgetsDialogsBeforeTheFade)
{
    BuildScene(Size(10, 10), Size(10, 10));
    UIManager& ui = UIManager::GetInstance();
    ui.m_mapUI[m_pRoot] = eUIPause;
    ui.m_bMoving = true;
    ASSERT_TRUE(ui.GetUI(eUIPause));
    Scene* pOld = Director::GetInstance().GetRunningScene();
    auto pNew = Scene::Create();
    Scene* pNewRaw = pNew.get();
    SwitchScene(std::move(pNew));
    EXPECT_FALSE(ui.GetUI(eUIPause));
    EXPECT_FALSE(ui.m_bMoving);
    // The fade shows the old scene for half of 0.4 s, then the new one.
    EXPECT_EQ(Director::GetInstance().GetRunningScene(), pOld);
    Tick(11); // 0.183 s
    EXPECT_EQ(Director::GetInstance().GetRunningScene(), pOld);
    // Thirteen ticks of 1/60 s make 0.217 s, just past the 0.2 s midpoint where the new scene
    // takes over.
    Tick(2);
    EXPECT_EQ(Director::GetInstance().GetRunningScene(), pNewRaw);
}

TEST_F(AppShellTest, SwitchSceneRunsTheFirstScene)
{
    auto pFirst = Scene::Create();
    Scene* pRaw = pFirst.get();
    SwitchScene(std::move(pFirst));
    EXPECT_EQ(Director::GetInstance().GetRunningScene(), pRaw);
    EXPECT_TRUE(Director::GetInstance().IsAnimationRunning());
    LogCapture log;
    // A null scene leaves the running one in place and is reported in the log.
    SwitchScene(nullptr);
    EXPECT_EQ(Director::GetInstance().GetRunningScene(), pRaw);
    EXPECT_FALSE(log.m_vecLines.empty());
}
