// The game's fields of the host's state dump and the `drop` script command.

#include "GameModelFixture.h"

#include "hosts/common/AutomationHooks.h"

using namespace GameModelTest;

namespace
{
// Feeds touches straight to the model's TouchEvent and advances time through the callback it is
// given, so a script command runs with no window or input queue. Only finger 0 gets through; other
// fingers return before the counter, so m_nTouches is the number of events the model really
// received.
class DirectDriver : public AutomationDriver
{
public:
    explicit DirectDriver(std::function<void(int)> fnFrames) : m_fnFrames(std::move(fnFrames)) {}
    void Touch(int nId, eAutomationTouch ePhase, Vec2 v2World) override
    {
        if (nId != 0)
            return;
        // Any phase that is neither down nor move becomes eTouchEnded.
        const eTouch e = ePhase == eAutomationTouch::eAutomationTouchDown   ? eTouchBegan
                         : ePhase == eAutomationTouch::eAutomationTouchMove ? eTouchMoved
                                                                            : eTouchEnded;
        DataManager::GetInstance().TouchEvent(v2World, e, -1);
        ++m_nTouches;
    }
    void RunFrames(int nFrames) override { m_fnFrames(nFrames); }
    int m_nTouches = 0;

private:
    std::function<void(int)> m_fnFrames;
};
} // namespace

// AutomationHooks is a singleton that outlives a test, so it is emptied before the game registers
// its commands and again afterwards. This keeps a "drop" registered by one test from reaching the
// next.
class AutomationTest : public GameModelFixture
{
protected:
    void SetUp() override
    {
        GameModelFixture::SetUp();
        AutomationHooks::GetInstance().Clear();
        RegisterGameAutomation();
    }
    void TearDown() override
    {
        AutomationHooks::GetInstance().Clear();
        GameModelFixture::TearDown();
    }
};

TEST_F(AutomationTest, DropCommand)
{
    StartArcade();
    SetSlot(1, 2, 8);
    DirectDriver driver([this](int n) { Tick(n); });
    AutomationHooks& hooks = AutomationHooks::GetInstance();
    ASSERT_TRUE(hooks.HasCommand("drop"));
    // The arguments are slot, row and column: slot 1 goes to row 4, column 3. The piece set above
    // has colour 8 and also covers column 4.
    EXPECT_EQ(hooks.RunCommand("drop", driver, {"1", "4", "3"}).nExitStatus, 0);
    EXPECT_EQ(driver.m_nTouches, 3);
    EXPECT_EQ(Data().m_vecMapBlock[4][3].nColor, 8);
    EXPECT_EQ(Data().m_vecMapBlock[4][4].nColor, 8);
    // A drop that does not fit is a legal move: the piece goes back.
    Settle();
    SetSlot(0, 1);
    // The first piece still holds row 4, column 3, so this one cannot land. The command reports 0
    // all the same, and the slot keeps its block.
    EXPECT_EQ(hooks.RunCommand("drop", driver, {"0", "4", "3"}).nExitStatus, 0);
    EXPECT_TRUE(Data().m_vecMoveBlock[0].first.bHasBlock);

    // In order: a missing argument, a slot that is no number, a slot past the last one (2), a cell
    // that is not playable, a row past the last one (8) and a column that is not whole.
    const std::vector<std::vector<std::string>> vecBad = {
        {"1", "4"}, {"x", "4", "3"}, {"3", "4", "3"}, {"0", "0", "0"}, {"0", "9", "0"}, {"0", "4", "3.5"}};
    for (const auto& vecArgs : vecBad)
    {
        const AutomationResult result = hooks.RunCommand("drop", driver, vecArgs);
        EXPECT_EQ(result.nExitStatus, 2) << vecArgs.size();
        EXPECT_FALSE(result.strMessage.empty());
    }
    Data().m_vecMoveBlock[2].first.bDisable = true;
    EXPECT_EQ(hooks.RunCommand("drop", driver, {"2", "6", "3"}).nExitStatus, 2);
    // -1 means that no tray piece is held, so neither the drops nor the refused commands left a
    // drag open.
    EXPECT_EQ(Data().m_nMoveIndex, -1);
}

TEST_F(AutomationTest, DumpFields)
{
    StartArcade();
    SetSlot(0, 6, 3);
    ASSERT_TRUE(Drop(0, 2, 3).bAccepted);
    rapidjson::Document doc;
    // A new rapidjson document is null; it must be an object before members can be added.
    doc.SetObject();
    AutomationHooks::GetInstance().WriteDump(doc, doc.GetAllocator());
    ASSERT_TRUE(doc.IsObject());
    EXPECT_EQ(doc["mode"].GetInt(), 0);
    EXPECT_EQ(doc["pack"].GetInt(), 1);
    EXPECT_EQ(doc["level"].GetInt(), 1);
    EXPECT_EQ(doc["score"].GetInt(), 4);
    EXPECT_EQ(doc["highScore"].GetInt(), 0);
    EXPECT_EQ(doc["hints"].GetInt(), 3);
    EXPECT_FALSE(doc["flags"]["gameOver"].GetBool());
    EXPECT_FALSE(doc["flags"]["tutorial"].GetBool());
    ASSERT_EQ(doc["board"].Size(), 9u);
    const rapidjson::Value& cell = doc["board"][2][3];
    EXPECT_STREQ(cell["code"].GetString(), "1");
    EXPECT_TRUE(cell["playable"].GetBool());
    EXPECT_TRUE(cell["filled"].GetBool());
    EXPECT_EQ(cell["color"].GetInt(), 3);
    const Vec2 v2World = WorldOf(Data().m_vecMapBlock[2][3].pTop);
    EXPECT_NEAR(cell["x"].GetDouble(), v2World.x, 0.01);
    EXPECT_NEAR(cell["y"].GetDouble(), v2World.y, 0.01);
    EXPECT_FALSE(doc["board"][0][0]["playable"].GetBool());
    ASSERT_EQ(doc["pieces"].Size(), 3u);
    // The drop used up shape 6 and slot 0 was refilled, so the shape is compared with the model's
    // current piece.
    const rapidjson::Value& piece = doc["pieces"][0];
    EXPECT_TRUE(piece["hasBlock"].GetBool());
    EXPECT_EQ(piece["shape"].GetInt(), Data().m_vecMoveBlock[0].first.nShape);
    // v2Home is in the tray's own space, while the dump gives world coordinates.
    const Vec2 v2Home = m_pTray->ConvertToWorldSpace(Data().m_vecMoveBlock[0].first.v2Home);
    EXPECT_NEAR(piece["homeX"].GetDouble(), v2Home.x, 0.01);
    EXPECT_TRUE(piece["cells"].IsArray());
    EXPECT_GT(piece["cells"].Size(), 0u);
    EXPECT_EQ(doc["settings"]["score_current"].GetInt(), 4);
    EXPECT_EQ(doc["settings"]["map_2_3"].GetInt(), 3);
    EXPECT_TRUE(doc["dialogs"].IsArray());
}
