// The script command `place PIECE ROW COL` and the puzzle's fields of the state dump.

#include "PuzzleFixture.h"

#include "hosts/common/AutomationHooks.h"

using namespace PuzzleTest;

namespace
{
// Feeds the command's touches to the data model with the filter a puzzle scene would pass.
class DirectDriver : public AutomationDriver
{
public:
    DirectDriver(std::function<void(int)> fnFrames, const int& rFilter) : m_fnFrames(std::move(fnFrames)), m_rFilter(rFilter) {}
    void Touch(int nId, eAutomationTouch ePhase, Vec2 v2World) override
    {
        if (nId != 0)
            return;
        const eTouch e = ePhase == eAutomationTouch::eAutomationTouchDown   ? eTouchBegan
                         : ePhase == eAutomationTouch::eAutomationTouchMove ? eTouchMoved
                                                                            : eTouchEnded;
        DataManager::GetInstance().TouchEvent(v2World, e, m_rFilter);
        ++m_nTouches;
    }
    void RunFrames(int nFrames) override { m_fnFrames(nFrames); }
    int m_nTouches = 0;

private:
    std::function<void(int)> m_fnFrames;
    const int& m_rFilter;
};
} // namespace

class PlaceCommandTest : public PuzzleFixture
{
protected:
    void SetUp() override
    {
        PuzzleFixture::SetUp();
        AutomationHooks::GetInstance().Clear();
        RegisterGameAutomation();
    }
    void TearDown() override
    {
        AutomationHooks::GetInstance().Clear();
        PuzzleFixture::TearDown();
    }
    AutomationResult Run(const std::vector<std::string>& vecArgs)
    {
        return AutomationHooks::GetInstance().RunCommand("place", m_driver, vecArgs);
    }
    int m_nFilter = -1;
    DirectDriver m_driver{[this](int n) { Tick(n); }, m_nFilter};
};

TEST_F(PlaceCommandTest, PlacesFromTheTrayAndFromTheBoardAndRefusesWhatCannotBeDone)
{
    EXPECT_EQ(Run({"0", "0", "0"}).nExitStatus, 2); // no puzzle running
    StartPuzzle("1;1,2;2,3;3");
    ASSERT_TRUE(AutomationHooks::GetInstance().HasCommand("place"));

    // Piece "2" onto row 0 (not its own place, but it fits): its first cell lands on (0, 0).
    EXPECT_EQ(Run({"1", "0", "0"}).nExitStatus, 0);
    EXPECT_EQ(m_driver.m_nTouches, 3);
    EXPECT_TRUE(Data().m_vecMoveBlock[1].first.bPlaced);
    EXPECT_EQ(Data().m_vecMapBlock[0][0].pFill, Data().m_vecMoveBlock[1].second[1][0].pBlock);
    // From the board to row 2.
    EXPECT_EQ(Run({"1", "2", "0"}).nExitStatus, 0);
    EXPECT_TRUE(Data().m_vecMapBlock[2][1].bFilled);
    EXPECT_FALSE(Data().m_vecMapBlock[0][0].bFilled);
    // A drop that does not fit is a legal move: piece "1" overlapping row 2 goes back to the tray.
    EXPECT_EQ(Run({"0", "2", "1"}).nExitStatus, 0);
    EXPECT_FALSE(Data().m_vecMoveBlock[0].first.bPlaced);
    EXPECT_EQ(Data().m_vecMoveBlock[0].second[0][0].pBlock->GetPosition(),
              Data().m_vecMoveBlock[0].second[0][0].pSlot->GetPosition());

    const std::vector<std::vector<std::string>> vecBad = {
        {"0", "0"}, {"x", "0", "0"}, {"3", "0", "0"}, {"-1", "0", "0"}, {"0", "3", "0"}, {"0", "0", "2"}, {"0", "0", "0.5"}};
    for (const auto& vecArgs : vecBad)
    {
        const AutomationResult result = Run(vecArgs);
        EXPECT_EQ(result.nExitStatus, 2) << vecArgs.size() << " " << vecArgs[0];
        EXPECT_FALSE(result.strMessage.empty());
    }
    EXPECT_EQ(Data().m_nMoveIndex, -1);

    // The tutorial's filter admits only its piece: another is refused and nothing stays in the finger.
    m_nFilter = 2;
    EXPECT_EQ(Run({"0", "0", "0"}).nExitStatus, 2);
    EXPECT_EQ(Data().m_nMoveIndex, -1);
    EXPECT_FALSE(Data().m_vecMoveBlock[0].first.bPlaced);
}

TEST_F(PlaceCommandTest, PicksTheRightPieceWhenTheTrayIsAssembled)
{
    // Twelve straight pieces cannot be laid out apart, so they touch in the tray and every cell centre but the
    // first piece's lies inside a lower piece's hit area too.
    StartPuzzle(Stripes(12, 6));
    ASSERT_EQ(Data().m_nButtomMargin, 0);
    for (int n = 11; n >= 0; --n)
    {
        const GridCell cell = SolutionCell(n);
        const AutomationResult result = Run({std::to_string(n), std::to_string(cell.nRow), std::to_string(cell.nCol)});
        ASSERT_EQ(result.nExitStatus, 0) << n << ": " << result.strMessage;
        ASSERT_TRUE(Data().m_vecMoveBlock[n].first.bPlaced) << n;
    }
    EXPECT_TRUE(Data().m_bLevelComplete);
}

TEST_F(PlaceCommandTest, DumpShowsThePuzzlePiecesTheTrayAndTheHints)
{
    StartPuzzle("1;1,2;2,3;3");
    ASSERT_EQ(Run({"0", "0", "0"}).nExitStatus, 0);
    ASSERT_TRUE(Data().ShowTips(nullptr));

    rapidjson::Document doc;
    doc.SetObject();
    AutomationHooks::GetInstance().WriteDump(doc, doc.GetAllocator());
    ASSERT_TRUE(doc.HasMember("puzzlePieces"));
    const rapidjson::Value& pieces = doc["puzzlePieces"];
    ASSERT_EQ(pieces.Size(), 3u);
    EXPECT_STREQ(pieces[0]["code"].GetString(), "1");
    EXPECT_STREQ(pieces[1]["picture"].GetString(), "block/block_2.png");
    ASSERT_EQ(pieces[0]["on"].Size(), 2u);
    EXPECT_EQ(pieces[0]["on"][1][0].GetInt(), 0);
    EXPECT_EQ(pieces[0]["on"][1][1].GetInt(), 1);
    EXPECT_EQ(pieces[1]["on"].Size(), 0u);
    ASSERT_EQ(pieces[0]["at"].Size(), 2u);
    EXPECT_NEAR(pieces[0]["at"][0][0].GetDouble(), doc["board"][0][0]["x"].GetDouble(), 0.02);
    EXPECT_NEAR(pieces[0]["at"][0][1].GetDouble(), doc["board"][0][0]["y"].GetDouble(), 0.02);
    EXPECT_EQ(doc["trayMargin"].GetInt(), 3);
    ASSERT_EQ(doc["tips"].Size(), 1u);
    EXPECT_STREQ(doc["tips"][0]["code"].GetString(), "2");
    EXPECT_EQ(doc["tips"][0]["cells"].GetInt(), 2);
    EXPECT_TRUE(doc["pieces"][0]["placed"].GetBool());
    EXPECT_EQ(doc["board"][0][1]["color"].GetInt(), 0);
}
