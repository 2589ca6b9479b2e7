// Leaving an arcade game while its cleared cells are still flying off: the old scene goes on running during the
// first half of the fade, and nothing it finishes there may reach the game that replaces it. The new game is
// played to its end and must reach the result dialog.

#include "ArcadeFixture.h"

#include "game/app/SwitchScene.h"
#include "game/scenes/HelloWorld.h"

namespace ArcadeTest
{
class ArcadeSceneSwitch : public ArcadeFixture
{
protected:
    void SetUp() override
    {
        ArcadeFixture::SetUp();
        // Shape 0 is a single cell; the others are big blocks that choke the board within a few drops.
        std::string strFile = GameModelTest::ArcadeBoardLine() + "\n1\n";
        for (int i = 1; i < 10; ++i)
            strFile += "1;1;1,1;1;1,1;1;1\n";
        WriteData("data/arcade.txt", strFile);
        FinishTutorial();
    }

    // A game whose row 4 lacks its centre cell, with three single cells in the tray: the first drop clears the
    // row and sends its cells flying, and the game goes on.
    void StartGameBeforeTheClear()
    {
        std::vector<std::pair<int, int>> vecCells;
        for (int c = 0; c <= 8; ++c)
            if (c != 4) vecCells.emplace_back(4, c);
        SaveGame(vecCells, 4, {{1, 0}, {2, 0}, {3, 0}}, 10);
        ASSERT_NE(StartScene(), nullptr);
        const ArcadeDropResult drop = Drop(0, 4, 4);
        ASSERT_TRUE(drop.bAccepted) << drop.strMessage;
        ASSERT_FALSE(Data().m_bGameOver);
    }

    // Opens the pause dialog once the tray slide is over, while the row's cells are still in the air, and
    // presses one of its buttons about 0.7 s after the drop.
    void PressInPauseDuringTheFlight(eBtnType eButton)
    {
        TickSeconds(0.2f);
        Node* pPause = Running()->FindChildRecursive("btn_pause");
        ASSERT_NE(pPause, nullptr);
        Tap(WorldOf(pPause));
        Node* pDialog = UI().GetUIDlg(eUIPause);
        ASSERT_NE(pDialog, nullptr) << "the pause dialog opens while the cells fly";
        TickSeconds(0.45f);
        UI().BtnClick(pDialog, eButton);
    }

    // Drops pieces, first fit in slot and board order, until no piece fits; false when the game will not end.
    // Every drop waits out a whole flight first: the board's busy flag alone does not say whether cells are
    // still in the air (the tray slide clears it after 0.15 s).
    bool PlayToGameOver(int nMaxDrops = 80)
    {
        for (int nDrop = 0; nDrop < nMaxDrops && !Data().m_bGameOver; ++nDrop)
        {
            TickSeconds(1.0f);
            bool bDropped = false;
            for (int nSlot = 0; nSlot < 3 && !bDropped; ++nSlot)
            {
                const MoveBlock& piece = Data().m_vecMoveBlock[static_cast<size_t>(nSlot)];
                if (!piece.first.bHasBlock || piece.first.bDisable) continue;
                for (int r = 0; r < 9 && !bDropped; ++r)
                    for (int c = 0; c < 9 && !bDropped; ++c)
                        if (Data().TryPlaceSlot(nSlot, r, c)) bDropped = Drop(nSlot, r, c).bAccepted;
            }
            if (!bDropped) return false;
        }
        return Data().m_bGameOver;
    }

    // After the game's last drop: the board greys, the result dialog opens and the board is free again.
    void ExpectTheResultDialog()
    {
        TickSeconds(1.0f); // a last flight
        Settle();
        TickSeconds(1.5f); // the sweep and the dialog's slide
        EXPECT_FALSE(Data().m_bActionRunning) << "the board is still busy after its game over";
        EXPECT_TRUE(UI().GetUI(eUISettle)) << "the result dialog never opened";
        EXPECT_EQ(Store().GetIntegerForKey("score_current", -1), 0);
        EXPECT_FALSE(HasBoardKeys());
    }
};

TEST_F(ArcadeSceneSwitch, ReplayDuringTheFlightLeavesTheNextGameAbleToEnd)
{
    StartGameBeforeTheClear();
    GamePlaySingle* pOld = Running();
    PressInPauseDuringTheFlight(eBtnReplay);
    TickSeconds(0.6f); // the fade; the old row lands during its first half
    GamePlaySingle* pNew = Running();
    ASSERT_NE(pNew, nullptr);
    ASSERT_NE(pNew, pOld);
    EXPECT_FALSE(Data().m_bActionRunning);
    EXPECT_EQ(Data().m_nScore, 0);

    ASSERT_TRUE(PlayToGameOver());
    ExpectTheResultDialog();
}

TEST_F(ArcadeSceneSwitch, MenuDuringTheFlightAndBackLeavesTheResumedGameAbleToEnd)
{
    StartGameBeforeTheClear();
    const int nScore = Data().m_nScore;
    PressInPauseDuringTheFlight(eBtnMenu);
    TickSeconds(0.6f);
    ASSERT_NE(dynamic_cast<HelloWorld*>(Director::GetInstance().GetRunningScene()), nullptr);
    // The menu's arcade button, as soon as the fade lets a finger through.
    Data().m_nGameMode = kGameModeArcade;
    SwitchScene(GamePlaySingle::Create());
    TickSeconds(0.6f);
    ASSERT_NE(Running(), nullptr);
    EXPECT_EQ(Data().m_nScore, nScore) << "the game resumes as it was saved after the clear";
    EXPECT_FALSE(Data().m_vecMapBlock[4][0].bFilled);

    ASSERT_TRUE(PlayToGameOver());
    ExpectTheResultDialog();
}
} // namespace ArcadeTest
