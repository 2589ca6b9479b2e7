#include "game/ui/VideoAdState.h"

#include "BridgeFixture.h"
#include "engine/core/Node.h"
#include "game/platform/JniEntry.h"

#include <memory>
#include <utility>

using namespace BridgeTest;

namespace
{
// The shape of the puzzle scene as far as videos are concerned: a node that adds hints and, when asked, shows
// the reward and stops waiting.
class FakePuzzleScene : public Node
{
public:
    ~FakePuzzleScene() override { VideoAdState::GetInstance().UnSetCBData(this); }

    void AddHintNumber(int nAmount, bool bShowReward)
    {
        vecCalls.emplace_back(nAmount, bShowReward);
        DataManager::GetInstance().UpdateHintNumber(nAmount);
        if (bShowReward) VideoAdState::GetInstance().UnSetCBData();
    }

    std::vector<std::pair<int, bool>> vecCalls;
};

using VideoAdStateTest = BridgeFixture;

int Hints()
{
    return DataManager::GetInstance().GetHintNumber();
}
} // namespace

TEST_F(VideoAdStateTest, WatchedVideoWithNobodyWaitingAddsOneHintSilently)
{
    EXPECT_EQ(Hints(), 3);
    VideoAdState::GetInstance().FinishState(true);
    EXPECT_EQ(Hints(), 4);
    // The exported entry point is the same path.
    Java_com_quillo_pentavo_free_MarlMarlAdSDK_videoOK(nullptr, nullptr);
    EXPECT_EQ(Hints(), 5);
    // A video not watched to the end changes nothing.
    VideoAdState::GetInstance().FinishState(false);
    EXPECT_EQ(Hints(), 5);
}

TEST_F(VideoAdStateTest, WaitingSceneGetsTheRewardOnceThenResultsGoToTheStock)
{
    FakePuzzleScene scene;
    VideoAdState& state = VideoAdState::GetInstance();
    state.SetCBData(&scene);
    EXPECT_EQ(state.m_pWaitNode, &scene);

    state.FinishState(false);
    EXPECT_TRUE(scene.vecCalls.empty());
    EXPECT_EQ(state.m_pWaitNode, &scene);

    Java_com_quillo_pentavo_free_MarlMarlAdSDK_videoOK(nullptr, nullptr);
    ASSERT_EQ(scene.vecCalls.size(), 1u);
    EXPECT_EQ(scene.vecCalls[0], std::make_pair(1, true));
    EXPECT_EQ(Hints(), 4);
    EXPECT_EQ(state.m_pWaitNode, nullptr); // the scene let go after showing the reward

    // The second result of a row: silent, into the stock.
    Java_com_quillo_pentavo_free_MarlMarlAdSDK_videoOK(nullptr, nullptr);
    EXPECT_EQ(scene.vecCalls.size(), 1u);
    EXPECT_EQ(Hints(), 5);
}

TEST_F(VideoAdStateTest, RegistrationFollowsTheLatestSceneAndDiesWithIt)
{
    VideoAdState& state = VideoAdState::GetInstance();
    auto pOld = std::make_unique<FakePuzzleScene>();
    auto pNew = std::make_unique<FakePuzzleScene>();
    state.SetCBData(pOld.get());
    state.SetCBData(pNew.get()); // replaces
    // The old scene going away does not withdraw the new one's registration.
    pOld.reset();
    EXPECT_EQ(state.m_pWaitNode, pNew.get());
    state.FinishState(true);
    EXPECT_EQ(pNew->vecCalls.size(), 1u);

    // A scene that is destroyed while waiting: the result after it is paid into the stock.
    state.SetCBData(pNew.get());
    pNew.reset();
    EXPECT_EQ(state.m_pWaitNode, nullptr);
    const int nBefore = Hints();
    state.FinishState(true);
    EXPECT_EQ(Hints(), nBefore + 1);
}

TEST_F(VideoAdStateTest, NullRegistrationsClear)
{
    VideoAdState& state = VideoAdState::GetInstance();
    FakePuzzleScene scene;
    const std::pair<const char*, std::function<void()>> aClears[] = {
        {"null scene", [&] { state.SetCBData(static_cast<FakePuzzleScene*>(nullptr)); }},
        {"null node", [&] { state.SetCBData(nullptr, [](int, bool) {}); }},
        {"empty handler", [&] { state.SetCBData(&scene, VideoAdState::RewardHandler()); }},
        {"plain withdraw", [&] { state.UnSetCBData(); }},
        {"own withdraw", [&] { state.UnSetCBData(&scene); }},
    };
    for (const auto& [szWhat, fnClear] : aClears)
    {
        state.SetCBData(&scene);
        fnClear();
        EXPECT_EQ(state.m_pWaitNode, nullptr) << szWhat;
    }
    // Withdrawing a scene that is not the one waiting leaves the registration alone.
    FakePuzzleScene other;
    state.SetCBData(&scene);
    state.UnSetCBData(&other);
    state.UnSetCBData(nullptr);
    EXPECT_EQ(state.m_pWaitNode, &scene);
    state.UnSetCBData();
}
