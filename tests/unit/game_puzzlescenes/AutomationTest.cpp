// The puzzle scenes' automation: the dump section scripts check, and `solve`, which plays pieces onto their
// solution cells through the `place` command.

#include "PuzzleScenesFixture.h"

#include "game/scenes/GamePlay.h"
#include "hosts/common/PuzzleSceneAutomation.h"
#include "game/scenes/SelectLevel.h"
#include "game/scenes/SelectPack.h"

#include <rapidjson/pointer.h>

namespace PuzzleScenesTest
{
namespace
{
// Runs frames and feeds touches straight to the director, as the host does.
class TestDriver : public AutomationDriver
{
public:
    // The frame callback is the test's own Tick, so time moves only when a command asks for
    // frames.
    explicit TestDriver(std::function<void(int)> fnFrames) : m_fnFrames(std::move(fnFrames)) {}
    void Touch(int nId, eAutomationTouch ePhase, Vec2 v2World) override
    {
        // Whatever is neither Down nor Move becomes Ended, so an Up always closes the touch
        // sequence.
        const eTouchPhase eEngine = ePhase == eAutomationTouch::eAutomationTouchDown   ? eTouchPhaseBegan
                                    : ePhase == eAutomationTouch::eAutomationTouchMove ? eTouchPhaseMoved
                                                                                       : eTouchPhaseEnded;
        Director::GetInstance().DispatchTouch(nId, eEngine, v2World);
    }
    void RunFrames(int nFrames) override { m_fnFrames(nFrames); }

private:
    std::function<void(int)> m_fnFrames;
};

// The hooks are a singleton shared by the whole test program, so this fixture empties them before
// and after each test. Tests read the scenes through Dump and drive them through RunCommand;
// m_vecPlaced records what `solve` asked of `place`.
class AutomationTest : public PuzzleScenesFixture
{
protected:
    void SetUp() override
    {
        PuzzleScenesFixture::SetUp();
        // Clearing comes before registering: the other way round it would drop the section and the
        // command just added.
        AutomationHooks::GetInstance().Clear();
        // What a host does before it runs a script.
        RegisterPuzzleSceneAutomation();
    }
    void TearDown() override
    {
        // The `place` command captures this fixture, so it must leave the singleton before the
        // fixture is destroyed.
        AutomationHooks::GetInstance().Clear();
        PuzzleScenesFixture::TearDown();
    }
    // Builds a fresh document on each call, so a dump is a snapshot: scene changes after it need a
    // new Dump. The values live in the document's own allocator and move out with it.
    rapidjson::Document Dump()
    {
        rapidjson::Document doc;
        // A new rapidjson document is null, and members can be added only to an object.
        doc.SetObject();
        AutomationHooks::GetInstance().WriteDump(doc, doc.GetAllocator());
        return doc;
    }
    // A missing member or one of another type reads as "<absent>", so a wrong path shows up as a
    // plain mismatch instead of a null access.
    static std::string StringAt(rapidjson::Document& doc, const char* szPointer)
    {
        const rapidjson::Value* p = rapidjson::Pointer(szPointer).Get(doc);
        return p != nullptr && p->IsString() ? p->GetString() : std::string("<absent>");
    }
    // The odd fallback differs from every number expected here, zero included, so an absent member
    // cannot pass for a real 0.
    static int IntAt(rapidjson::Document& doc, const char* szPointer)
    {
        const rapidjson::Value* p = rapidjson::Pointer(szPointer).Get(doc);
        return p != nullptr && p->IsInt() ? p->GetInt() : -12345;
    }
    // A missing member reads as false too, so only a true result proves that the member exists.
    static bool BoolAt(rapidjson::Document& doc, const char* szPointer)
    {
        const rapidjson::Value* p = rapidjson::Pointer(szPointer).Get(doc);
        return p != nullptr && p->IsBool() && p->GetBool();
    }
    // A stand-in for the data model's `place`: drags piece PIECE so that its first cell lands on (ROW, COL).
    void RegisterPlace()
    {
        AutomationHooks::GetInstance().AddCommand(
            "place",
            [this](AutomationDriver& driver, const std::vector<std::string>& vecArgs)
            {
                // Recorded before the arguments are parsed, so even a call that then throws is
                // counted.
                m_vecPlaced.push_back(vecArgs);
                const int nPiece = std::stoi(vecArgs.at(0));
                // The arguments are piece, row, column, all counted from 0; at() throws on an
                // index outside the board.
                Sprite* pTarget = Data().m_vecMapBlock.at(std::stoul(vecArgs.at(1))).at(std::stoul(vecArgs.at(2))).pTop;
                const Vec2 v2Down = WorldOf(FirstCell(nPiece));
                driver.Touch(0, eAutomationTouch::eAutomationTouchDown, v2Down);
                driver.RunFrames(1);
                // The cell's place is read again after the touch-down frame, so a shift made by
                // picking the piece up is included. With the finger at (100, 150), the cell now at
                // (100, 200) and the target at (160, 320), the finger must travel (60, 120) and
                // lets go at (160, 270).
                const Vec2 v2Up = v2Down + (WorldOf(pTarget) - WorldOf(FirstCell(nPiece)));
                driver.Touch(0, eAutomationTouch::eAutomationTouchMove, v2Up);
                driver.RunFrames(1);
                driver.Touch(0, eAutomationTouch::eAutomationTouchUp, v2Up);
                return AutomationResult::Ok();
            });
    }
    std::vector<std::vector<std::string>> m_vecPlaced;
};

TEST_F(AutomationTest, DumpTellsWhatThePackSelectionShows)
{
    // Unlock level 6 means that levels 1 to 5 are solved, hence 5 stars, "5/45" and a total of 5.
    SetUnlock(2, 6);
    Run(SelectPack::Create());
    rapidjson::Document doc = Dump();
    EXPECT_EQ(StringAt(doc, "/puzzle/selectPack/stars"), "5");
    // The array counts from 0, so index 1 holds pack 2.
    EXPECT_EQ(IntAt(doc, "/puzzle/selectPack/packs/1/pack"), 2);
    EXPECT_EQ(StringAt(doc, "/puzzle/selectPack/packs/1/levelCt"), "5/45");
    EXPECT_EQ(StringAt(doc, "/puzzle/selectPack/packs/0/picture"), "btn/NOVICE.png");
    EXPECT_EQ(IntAt(doc, "/puzzle/solvedTotal"), 5);
}

TEST_F(AutomationTest, DumpTellsWhatTheLevelSelectionShows)
{
    FinishTutorial();
    // Level 21 is the current one and sits at index 20; index 21 is level 22, the first one
    // locked, and index 39 is level 40, a locked gift level.
    SetUnlock(2, 21);
    Data().m_nPack = 2;
    Run(SelectLevel::Create());
    TickSeconds(0.2f);
    rapidjson::Document doc = Dump();
    EXPECT_EQ(IntAt(doc, "/puzzle/selectLevel/pageCt"), 3);
    EXPECT_EQ(IntAt(doc, "/puzzle/selectLevel/pageIndex"), 1);
    EXPECT_EQ(IntAt(doc, "/puzzle/selectLevel/dots/1"), 255);
    EXPECT_EQ(IntAt(doc, "/puzzle/selectLevel/dots/0"), 0);
    EXPECT_EQ(StringAt(doc, "/puzzle/selectLevel/levels/20/layout"), "res/csb/level_btn_cur.csb");
    EXPECT_TRUE(BoolAt(doc, "/puzzle/selectLevel/levels/20/pressable"));
    EXPECT_EQ(StringAt(doc, "/puzzle/selectLevel/levels/20/text"), "21");
    EXPECT_FALSE(BoolAt(doc, "/puzzle/selectLevel/levels/21/pressable"));
    EXPECT_TRUE(BoolAt(doc, "/puzzle/selectLevel/levels/21/locked"));
    EXPECT_EQ(StringAt(doc, "/puzzle/selectLevel/levels/39/layout"), "res/csb/level_btn_lock_gift.csb");
}

TEST_F(AutomationTest, SolveDragsEveryPieceOntoItsSolution)
{
    // SetUp has registered already; a second registration must leave the dump and `solve` working.
    RegisterPuzzleSceneAutomation();
    RegisterPlace();
    FinishTutorial();
    Data().m_nLevel = 2;
    Run(GamePlay::Create());
    TestDriver driver([this](int n) { Tick(n); });
    rapidjson::Document before = Dump();
    EXPECT_EQ(StringAt(before, "/puzzle/gamePlay/hintLabel"), "3");
    EXPECT_FALSE(BoolAt(before, "/puzzle/gamePlay/hintEmpty"));
    EXPECT_EQ(StringAt(before, "/puzzle/gamePlay/caption"), "2");

    // The argument is a count of pieces, not a piece number: "1" plays just the first unplaced
    // piece.
    EXPECT_EQ(AutomationHooks::GetInstance().RunCommand("solve", driver, {"1"}).nExitStatus, 0);
    EXPECT_TRUE(Data().m_vecMoveBlock[0].first.bPlaced);
    EXPECT_FALSE(Data().m_vecMoveBlock[1].first.bPlaced);
    // Without an argument all remaining pieces are played. Piece 0 is down already and must be
    // skipped, which the recorded calls below confirm.
    EXPECT_EQ(AutomationHooks::GetInstance().RunCommand("solve", driver, {}).nExitStatus, 0);
    EXPECT_TRUE(Data().m_bLevelComplete);
    // Pieces "1", "2", "3" start on the board cells (0, 0), (0, 2) and (1, 1) of the level's map.
    const std::vector<std::vector<std::string>> vecExpected = {{"0", "0", "0"}, {"1", "0", "2"}, {"2", "1", "1"}};
    EXPECT_EQ(m_vecPlaced, vecExpected);
    // Nothing left: solve has nothing to do.
    EXPECT_EQ(AutomationHooks::GetInstance().RunCommand("solve", driver, {}).nExitStatus, 0);
    EXPECT_EQ(m_vecPlaced.size(), 3u);
}

TEST_F(AutomationTest, SolveRefusesBadArgumentsAndMissingPieces)
{
    RegisterPuzzleSceneAutomation();
    TestDriver driver([this](int n) { Tick(n); });
    AutomationHooks& hooks = AutomationHooks::GetInstance();
    // This check must run before RegisterPlace, as `solve` depends on that command.
    EXPECT_EQ(hooks.RunCommand("solve", driver, {}).nExitStatus, 2); // no place command
    RegisterPlace();
    EXPECT_EQ(hooks.RunCommand("solve", driver, {}).nExitStatus, 2); // no level running
    FinishTutorial();
    Run(GamePlay::Create());
    // Zero, a negative count, a non-number, too many arguments and an empty string, in that order.
    // A level is running by now, so only the arguments can cause the refusal.
    for (const std::vector<std::string>& vecArgs :
         std::vector<std::vector<std::string>>{{"0"}, {"-2"}, {"x"}, {"1", "2"}, {""}})
        EXPECT_EQ(hooks.RunCommand("solve", driver, vecArgs).nExitStatus, 2) << vecArgs.size();
    // Each refusal came before the first drag, so no call leaves the board half played.
    EXPECT_TRUE(m_vecPlaced.empty());
}
} // namespace
} // namespace PuzzleScenesTest
