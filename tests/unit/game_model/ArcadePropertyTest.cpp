// A seeded random player makes 2,000 accepted arcade drops (and some refused ones) headless. After every drop the
// live game is checked against an independent model of the rules and against its own saved keys.

#include "GameModelFixture.h"

#include "ArcadeReference.h"

using namespace GameModelTest;
namespace Ref = ArcadeReference;

namespace
{
// Plays the same random moves on the live game and on an ArcadeReference board. Each turn the
// model predicts the board and score first, then the fixture's Drop makes the move for real and
// the two are compared. Data and saved cells are compared straight after the drop, sprites only
// once Settle has let the animations end. The model's board and score carry over from turn to turn
// and are taken afresh only when a new game starts, so a single wrong cell cannot go unnoticed by
// being copied back from the live game.
constexpr int kAcceptedDrops = 2000;
}

class ArcadePropertyTest : public GameModelFixture
{
protected:
    // Translates the live grid into the model's codes: -2 for an entry that is not playable, -1
    // for an empty cell, otherwise the colour. Unplayable entries are kept, not skipped, so that
    // row and column indices mean the same in both boards.
    Ref::Board LiveBoard()
    {
        Ref::Board board;
        for (const auto& vecRow : Data().m_vecMapBlock)
        {
            board.vecColour.emplace_back();
            for (const tagBlockData& cell : vecRow)
                board.vecColour.back().push_back(!cell.IsPlayable() ? Ref::kVoid
                                                 : cell.bFilled    ? cell.nColor
                                                                   : Ref::kEmpty);
        }
        return board;
    }
    // The at() call turns a shape index outside the list, such as -1, into an exception instead of
    // a stray read.
    const Ref::Shape& ShapeOf(int nSlot) { return Data().m_vecArcadeShapes.at(Data().m_vecMoveBlock[nSlot].first.nShape); }

    // The sprites on the board and in the tray agree with the data: every occupied cell shows its piece sprite
    // on the cell, no empty cell shows one, and nothing else rests in the tray.
    void CheckDrawing(int nDrop)
    {
        // Collects every sprite that may rest in the tray: the three sprites of each tray cell,
        // and below also the fill sprites of occupied board cells. A tray child outside this set
        // is a leftover.
        std::set<const Node*> setExpected;
        for (const MoveBlock& slot : Data().m_vecMoveBlock)
            for (const auto& vecRow : slot.second)
                for (const tagBlockMoveData& cell : vecRow)
                    for (const Sprite* p : {cell.pBlock, cell.pSlot, cell.pFind})
                        if (p != nullptr)
                            setExpected.insert(p);
        for (const auto& vecRow : Data().m_vecMapBlock)
            for (const tagBlockData& cell : vecRow)
            {
                if (!cell.bFilled)
                {
                    ASSERT_EQ(cell.pFill, nullptr) << "drop " << nDrop;
                    continue;
                }
                ASSERT_NE(cell.pFill, nullptr) << "drop " << nDrop;
                ASSERT_TRUE(cell.pFill->IsVisible());
                // Compared in world space, so the check holds whichever parents the two sprites
                // have.
                ASSERT_NEAR(WorldOf(cell.pFill).x, WorldOf(cell.pTop).x, 0.01f) << "drop " << nDrop;
                ASSERT_NEAR(WorldOf(cell.pFill).y, WorldOf(cell.pTop).y, 0.01f) << "drop " << nDrop;
                setExpected.insert(cell.pFill);
            }
        for (const Node* pChild : m_pTray->GetChildren())
            ASSERT_TRUE(setExpected.count(pChild) == 1) << "a stray sprite rests in the tray after drop " << nDrop;
        for (const Node* pChild : m_pRoot->GetChildren())
            ASSERT_TRUE(pChild == m_pBoard || pChild == m_pTray) << "a sprite still flies after drop " << nDrop;
    }

    void CheckSaved(const Ref::Board& board, int nDrop)
    {
        SettingsStore& store = SettingsStore::GetInstance();
        for (size_t r = 0; r < board.vecColour.size(); ++r)
            for (size_t c = 0; c < board.vecColour[r].size(); ++c)
            {
                // The store does not tell unplayable from empty: the model's -2 and -1 are both
                // expected as -1. The fallback of -9 equals no expected value, so a key that was
                // never written fails too.
                const int nWant = board.vecColour[r][c] >= 0 ? board.vecColour[r][c] : -1;
                ASSERT_EQ(store.GetIntegerForKey(DataManager::MapKey(static_cast<int>(r), static_cast<int>(c)), -9),
                          nWant)
                    << "drop " << nDrop << " cell " << r << "," << c;
            }
        for (int i = 0; i < 3; ++i)
        {
            // The key names mislead: MovePathKey holds the colour and MoveDataKey holds the shape
            // index.
            ASSERT_EQ(store.GetIntegerForKey(DataManager::MovePathKey(i), -9), Data().m_vecMoveBlock[i].first.nColor);
            ASSERT_EQ(store.GetIntegerForKey(DataManager::MoveDataKey(i), -9), Data().m_vecMoveBlock[i].first.nShape);
        }
    }

    bool AnyPlacement(const Ref::Board& board)
    {
        // Shapes are read from the live tray, so a call after a drop already judges the refilled
        // slots.
        for (int i = 0; i < 3; ++i)
            if (!Ref::AllPlacements(board, ShapeOf(i)).empty())
                return true;
        return false;
    }
};

TEST_F(ArcadePropertyTest, TwoThousandSeededDrops)
{
    Random::Seed(424242u);
    // The player has its own generator, so its choices use up no numbers from the game's Random,
    // which supplies the pieces.
    std::mt19937 player(77u);
    StartArcade();
    Ref::Board board = LiveBoard();
    int nScore = 0;
    int nAccepted = 0, nRefused = 0, nGames = 1, nLinesSeen = 0, nMaxLines = 0;

    while (nAccepted < kAcceptedDrops)
    {
        ASSERT_FALSE(Data().m_bGameOver);
        // The player picks a slot that fits somewhere, and mostly a place where it fits.
        std::vector<int> vecSlots;
        for (int i = 0; i < 3; ++i)
        {
            const bool bFits = !Ref::AllPlacements(board, ShapeOf(i)).empty();
            // A slot is marked disabled exactly when its shape fits nowhere on the current board.
            ASSERT_EQ(Data().m_vecMoveBlock[i].first.bDisable, !bFits) << "slot " << i << " drop " << nAccepted;
            if (bFits)
                vecSlots.push_back(i);
        }
        ASSERT_FALSE(vecSlots.empty());
        const int nSlot = vecSlots[std::uniform_int_distribution<size_t>(0, vecSlots.size() - 1)(player)];
        const std::vector<Ref::Cell> vecFits = Ref::AllPlacements(board, ShapeOf(nSlot));
        // One turn in ten tries a refused drop. It does not count as accepted, so about 2000 / 9 =
        // 222 of them come along with the 2,000 accepted ones.
        const bool bTryRefused = std::uniform_int_distribution<int>(0, 9)(player) == 0;
        if (bTryRefused)
        {
            // A playable cell where the piece does not fit, if there is one.
            std::vector<Ref::Cell> vecMisses;
            for (int r = 0; r < 9; ++r)
                for (int c = kArcadeSpan[r][0]; c <= kArcadeSpan[r][1]; ++c)
                    if (std::find(vecFits.begin(), vecFits.end(), Ref::Cell{r, c}) == vecFits.end())
                        vecMisses.emplace_back(r, c);
            if (!vecMisses.empty())
            {
                const Ref::Cell miss = vecMisses[std::uniform_int_distribution<size_t>(0, vecMisses.size() - 1)(player)];
                const ArcadeDropResult result = Drop(nSlot, miss.first, miss.second);
                ASSERT_EQ(result.nExitStatus, 0);
                ASSERT_FALSE(result.bAccepted);
                ++nRefused;
                const Ref::Board after = LiveBoard();
                ASSERT_EQ(after.vecColour, board.vecColour);
                ASSERT_EQ(Data().m_nScore, nScore);
                // Back in the tray, each cell must have its resting scale of 0.6 and lie on its
                // pSlot sprite, which marks the resting place.
                for (const auto& vecRow : Data().m_vecMoveBlock[nSlot].second)
                    for (const tagBlockMoveData& cell : vecRow)
                        if (cell.IsCell())
                        {
                            ASSERT_FLOAT_EQ(cell.pBlock->GetScale(), 0.6f);
                            ASSERT_EQ(cell.pBlock->GetPosition(), cell.pSlot->GetPosition());
                        }
                continue;
            }
        }

        const Ref::Cell target = vecFits[std::uniform_int_distribution<size_t>(0, vecFits.size() - 1)(player)];
        // Colour and shape must be read before the live drop, because that drop refills the slot
        // with another piece.
        const int nColour = Data().m_vecMoveBlock[nSlot].first.nColor;
        int nLines = 0;
        // The score is the cell count plus 5 * n * (n + 1) for n lines: a piece of 4 cells that
        // completes 2 lines earns 4 + 30 = 34.
        nScore += Ref::Drop(board, Ref::Placement(board, ShapeOf(nSlot), target.first, target.second), nColour, &nLines);
        nLinesSeen += nLines;
        nMaxLines = std::max(nMaxLines, nLines);
        const int nEventsBefore = m_pReceiver->Count(kEventSweepDone);

        const ArcadeDropResult result = Drop(nSlot, target.first, target.second);
        ASSERT_TRUE(result.bAccepted) << "drop " << nAccepted;
        ++nAccepted;

        // Score = placed cells + line bonuses; the board is the model's; the store holds both.
        ASSERT_EQ(Data().m_nScore, nScore) << "drop " << nAccepted;
        ASSERT_EQ(LiveBoard().vecColour, board.vecColour) << "drop " << nAccepted;
        CheckSaved(board, nAccepted);

        // Game over exactly when no tray piece fits anywhere.
        const bool bAnyPlace = AnyPlacement(board);
        ASSERT_EQ(Data().m_bGameOver, !bAnyPlace) << "drop " << nAccepted;
        Settle();
        ASSERT_FALSE(Data().m_bActionRunning);
        CheckDrawing(nAccepted);
        // An ASSERT inside CheckSaved or CheckDrawing returns only from that helper, so the test
        // has to stop itself here.
        if (HasFatalFailure())
            return;
        if (!Data().m_bGameOver)
        {
            ASSERT_EQ(SettingsStore::GetInstance().GetIntegerForKey("score_current"), nScore);
            ASSERT_EQ(m_pReceiver->Count(kEventSweepDone), nEventsBefore);
            continue;
        }
        // The end of a game: one grey sweep, score_current 0, then a new game as the result dialog starts it.
        ASSERT_EQ(m_pReceiver->Count(kEventSweepDone), nEventsBefore + 1);
        // With -1 as the fallback, a missing key cannot pass for a stored 0.
        ASSERT_EQ(SettingsStore::GetInstance().GetIntegerForKey("score_current", -1), 0);
        for (const auto& vecRow : Data().m_vecMapBlock)
            for (const tagBlockData& cell : vecRow)
                if (cell.pFill != nullptr)
                {
                    ASSERT_TRUE(cell.pFill->IsGrayscale());
                }
        Data().ClearGameState();
        StartArcade();
        // The new game's starting board is read from the live data, and the model follows it
        // independently from there. The drop count runs on across games.
        board = LiveBoard();
        nScore = 0;
        ++nGames;
        ASSERT_EQ(Data().m_nScore, 0);
    }
    // These are loose lower bounds that show the run reached the interesting cases. Exact counts
    // can differ between standard libraries, since each may implement uniform_int_distribution in
    // its own way.
    EXPECT_GT(nRefused, 50);
    EXPECT_GT(nGames, 3); // the player is random, so games end; each end is checked above
    EXPECT_GT(nLinesSeen, 100);
    EXPECT_GE(nMaxLines, 2);
    std::printf("[ property ] %d accepted drops, %d refused, %d games, %d lines (at most %d at once)\n", nAccepted,
                nRefused, nGames, nLinesSeen, nMaxLines);
}
