// Work that a scene started and that finishes after the next scene has taken the data model over (the old scene
// runs on through the first half of the fade): it must leave the next game's flags, counters and receiver alone.

#include "GameModelFixture.h"

#include "game/model/Relive.h"

#include <functional>

using namespace GameModelTest;

namespace
{
class LeftoverWorkTest : public GameModelFixture
{
protected:
    // The next scene's Init while the old one still runs: reset, a receiver of its own, and work of its own
    // under way (its sweep, say) with its game over.
    EventReceiver* TakeOverAsTheNextScene()
    {
        EventReceiver* pNext = m_pScene->AddChild(std::make_unique<EventReceiver>());
        DataManager& data = Data();
        data.InitSceneData();
        data.setCallBackFunc(pNext, &EventReceiver::OnEvent);
        data.m_bActionRunning = true;
        data.m_bGameOver = true;
        return pNext;
    }
};

TEST_F(LeftoverWorkTest, TheOldScenesAnimationsFinishWithoutTouchingTheNextGame)
{
    std::vector<std::pair<int, int>> vecRow4;
    for (int c = 0; c <= 8; ++c)
        vecRow4.emplace_back(4, c);
    struct Case
    {
        const char* szName;
        std::function<void()> fnStart;
    };
    const Case aCases[] = {
        {"line removal flight", [&] { Data().RemoveAction(vecRow4, 1, nullptr); }},
        {"line removal that ends the game",
         [&]
         {
             Data().m_bGameOver = true;
             Data().RemoveAction(vecRow4, 1, nullptr);
         }},
        {"tray slide after a drop",
         [&]
         {
             for (int r = 0; r < 9; ++r)
                 for (int c = 0; c < 9; ++c)
                     if (Data().TryPlaceSlot(0, r, c))
                     {
                         ASSERT_TRUE(Drop(0, r, c).bAccepted);
                         return;
                     }
             FAIL() << "slot 0 fits nowhere";
         }},
        {"greying sweep", [&] { Data().Block2Gray(true); }},
        {"relive",
         [&]
         {
             Data().m_bGameOver = true;
             Data().ReliveGame();
         }},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        TearDown();
        SetUp();
        StartArcade();
        Settle();
        Fill(vecRow4);
        Fill({{0, 2}, {8, 6}});
        c.fnStart();
        ASSERT_GT(Director::GetInstance().GetActionManager().GetActionCount(), 0u) << "the work is under way";
        const size_t nOldCodes = m_pReceiver->m_vecCodes.size();
        EventReceiver* pNext = TakeOverAsTheNextScene();
        TickSeconds(3.0f);
        EXPECT_TRUE(Data().m_bActionRunning) << "the next game's busy flag was cleared";
        EXPECT_TRUE(Data().m_bGameOver);
        EXPECT_TRUE(pNext->m_vecCodes.empty()) << "an event reached the next scene, first " << pNext->m_vecCodes[0];
        EXPECT_EQ(m_pReceiver->m_vecCodes.size(), nOldCodes);
    }
}
} // namespace
