/*
 * Each test gets a clean world from SetUp, which resets the shared singletons, points them at a
 * private folder and registers the pictures before any sprite is made. StartArcade or BuildScene
 * then puts up a scene that the Director owns, while the fixture keeps plain pointers into it.
 * Drop sends touches to the data model as a finger would, and Tick, on which Settle and
 * TickSeconds rest, is how time passes. Fill and SetSlot bypass play to set up a position.
 * TearDown takes it all down again, the model first.
 */
#pragma once
// A headless arcade or puzzle scene for the data-model tests: a fresh settings store and data folder per test,
// generated 80x70 cell pictures (no asset files), the arcade board of the game (a hexagon of side 5 on nine rows
// of nine entries), and a fixed 1/60 s clock.

#include "engine/action/ActionManager.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "engine/render/Image.h"
#include "engine/render/TextureCache.h"
#include "engine/store/FileUtils.h"
#include "engine/store/Random.h"
#include "tests/unit/game_model/BareArcadeStage.h"
#include "engine/store/SettingsStore.h"
#include "hosts/common/GameAutomation.h"
#include "game/app/ScreenMetrics.h"
#include "game/model/DataManager.h"
#include "game/ui/UIManager.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <fstream>
#include <string>
#include <vector>

namespace GameModelTest
{
// Times in the tests turn into frame counts through this step: 0.75 s is 45 frames.
constexpr float kFrame = 1.0f / 60.0f;

// Row r of the arcade board is playable in columns kArcadeSpan[r][0] .. kArcadeSpan[r][1].
constexpr int kArcadeSpan[9][2] = {{2, 6}, {1, 6}, {1, 7}, {0, 7}, {0, 8}, {0, 7}, {1, 7}, {1, 6}, {2, 6}};

// Rows are separated by commas and cells by semicolons, with 1 for a playable cell and -1 for a
// hole. Row 0 becomes -1;-1;1;1;1;1;1;-1;-1, and the nine rows hold 61 playable cells in all.
inline std::string ArcadeBoardLine()
{
    std::string strLine;
    for (int r = 0; r < 9; ++r)
    {
        if (r > 0)
            strLine += ",";
        for (int c = 0; c < 9; ++c)
        {
            if (c > 0)
                strLine += ";";
            strLine += (c >= kArcadeSpan[r][0] && c <= kArcadeSpan[r][1]) ? "1" : "-1";
        }
    }
    return strLine;
}

// Shape 0 and 6 are the tutorial shapes; the rest are small pieces of one to four cells in the three directions.
inline std::vector<std::string> ArcadeShapes()
{
    // Tests name a shape by its place in this list, so new shapes belong at the end. The text has
    // the board's format, with 0 for an empty entry: "0;1,1" fills column 1 of the first row and
    // column 0 of the second.
    return {
        "1;1,1;1",         // 0
        "1",               // 1
        "1;1",             // 2
        "1;1;1",           // 3
        "1,1",             // 4: down-right pair
        "0;1,1",           // 5: down-left pair
        "0;1,1;1,0;1",     // 6
        "1,1,1",           // 7
        "1;1;1;1",         // 8
        "0;1,1;0,1",       // 9
    };
}

inline std::string ArcadeFile()
{
    // The board takes the first line and each shape one line after it, in list order, so that line
    // order gives the shape numbers.
    std::string strText = ArcadeBoardLine() + "\n";
    for (const std::string& strShape : ArcadeShapes())
        strText += strShape + "\n";
    return strText;
}

// Receives the data model's event codes.
class EventReceiver : public Node
{
public:
    // Codes are kept in order of arrival and nothing here clears them, so a count covers the whole
    // life of the receiver, not just the last step.
    void OnEvent(int nCode) { m_vecCodes.push_back(nCode); }
    int Count(int nCode) const
    {
        int n = 0;
        for (int c : m_vecCodes)
            n += c == nCode ? 1 : 0;
        return n;
    }
    std::vector<int> m_vecCodes;
};

// Collects log lines.
class LogCapture
{
public:
    LogCapture()
    {
        // The sink holds this object's address, so the object must stay where it is until its
        // destructor removes the sink. That destructor sets no sink at all and does not bring back
        // an earlier one, so captures should not be nested.
        Log::SetSink([this](eLogLevel, const std::string& strTag, const std::string& strMessage) {
            m_vecLines.push_back(strTag + ": " + strMessage);
        });
    }
    ~LogCapture() { Log::SetSink(nullptr); }
    bool Contains(const std::string& strPart) const
    {
        for (const std::string& s : m_vecLines)
            if (s.find(strPart) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> m_vecLines;
};

inline void AddPicture(const std::string& strKey, int nWidth = 80, int nHeight = 70)
{
    Image image;
    // Four bytes a pixel make 80 * 70 * 4 = 22400 bytes, all 200. The cast comes first so that the
    // product is computed in size_t and not in int.
    image.InitWithRawRGBA(nWidth, nHeight, std::vector<uint8_t>(static_cast<size_t>(nWidth) * nHeight * 4, 200));
    // The picture is stored under the path that game code asks for, so a sprite created with that
    // path needs no file.
    TextureCache::GetInstance().AddImage(image, strKey);
}

inline void AddAllPictures()
{
    for (const char* szName : {"block/block_bg.png", "block/block_bg_1.png", "block/block_bg_2.png",
                               "block/block_bg_3.png", "block/block_fixed.png", "block/hand.png", "block/stencil.png"})
        AddPicture(szName);
    for (int i = 1; i <= 10; ++i)
    {
        AddPicture("block/block_" + std::to_string(i) + ".png");
        AddPicture("block/arcade/block_" + std::to_string(i) + ".png");
    }
}

class GameModelFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // /dev/shm is kept in memory on Linux, which spares the many small tests the disk; /tmp
        // serves where it does not exist.
        const char* szBase = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
        // The process number keeps test processes running side by side apart, and the counter does
        // the same for the tests within one process.
        m_pathRoot = std::filesystem::path(szBase) /
                     ("pentavo-game-model-" + std::to_string(::getpid()) + "-" + std::to_string(s_nCase++));
        // A process number can come round again, so a folder left by a run that broke off is
        // cleared first.
        std::filesystem::remove_all(m_pathRoot);
        std::filesystem::create_directories(m_pathRoot / "data");
        std::filesystem::create_directories(m_pathRoot / "settings");
        FileUtils::GetInstance().SetDefaultRoot(m_pathRoot.string());
        FileUtils::GetInstance().ClearSearchPaths();
        // The folder has to be set before the first write to the store, which is the sound setting
        // just below.
        SettingsStore::SetDataDir((m_pathRoot / "settings").string());
        // Effects would only look for sound files that are not there.
        SettingsStore::GetInstance().SetBoolForKey("key_sound", false);

        Director::GetInstance().Reset();
        Director::GetInstance().SetFrameSize(720.0f, 1280.0f);
        InitView();
        AddAllPictures();
        DataManager::GetInstance().ResetForTests();
        DataManager::GetInstance().CreateShaderStates();
        UIManager::GetInstance().ResetUI();
        // Seeding comes last, so random numbers drawn during set-up cannot shift the sequence:
        // each test starts from the same point, whatever ran before it.
        Random::Seed(20240601u);
    }

    void TearDown() override
    {
        // The model holds plain pointers to sprites of the scene, so it lets go of them before the
        // Director is reset. The store is closed before its folder is deleted, and the error_code
        // form of remove_all reports a failure without throwing.
        DataManager::GetInstance().ResetForTests();
        Director::GetInstance().Reset();
        SettingsStore::GetInstance().Close();
        std::error_code ec;
        std::filesystem::remove_all(m_pathRoot, ec);
    }

    void WriteData(const std::string& strName, const std::string& strText)
    {
        std::filesystem::create_directories((m_pathRoot / strName).parent_path());
        // Binary mode writes the text byte for byte, and an existing file of that name is
        // replaced.
        std::ofstream out(m_pathRoot / strName, std::ios::binary);
        out << strText;
    }

    DataManager& Data() { return DataManager::GetInstance(); }

    // A scene with a layout root holding the board ("game_block") and the tray ("buttom_block"), running.
    void BuildScene(Size szBoard, Size szTray)
    {
        std::unique_ptr<Scene> pScene = Scene::Create();
        // The pointer is taken while pScene still owns the scene; the move into the Director at
        // the end leaves pScene empty.
        m_pScene = pScene.get();
        std::unique_ptr<Node> pRoot = Node::Create();
        pRoot->SetContentSize(g_szScreen);
        m_pRoot = m_pScene->AddChild(std::move(pRoot));
        std::unique_ptr<Node> pBoard = Node::Create();
        pBoard->SetContentSize(szBoard);
        pBoard->SetAnchorPoint(Vec2(0.5f, 0.5f));
        // The anchor is the centre, so the arcade board of 680 by 600 spans y 460 to 1060 and the
        // 260 high tray at y 240 spans 110 to 370. The taller puzzle sizes, 620 and 420, just meet
        // at y 450.
        pBoard->SetPosition(Vec2(360.0f, 760.0f));
        m_pBoard = m_pRoot->AddChild(std::move(pBoard), 0, std::string("game_block"));
        std::unique_ptr<Node> pTray = Node::Create();
        pTray->SetContentSize(szTray);
        pTray->SetAnchorPoint(Vec2(0.5f, 0.5f));
        pTray->SetPosition(Vec2(360.0f, 240.0f));
        m_pTray = m_pRoot->AddChild(std::move(pTray), 0, std::string("buttom_block"));
        std::unique_ptr<EventReceiver> pReceiver = std::make_unique<EventReceiver>();
        m_pReceiver = m_pScene->AddChild(std::move(pReceiver));
        Director& director = Director::GetInstance();
        // The first scene after a reset has to be started; a later call in the same test replaces
        // the running one.
        if (director.GetRunningScene() == nullptr)
            director.RunWithScene(std::move(pScene));
        else
            director.ReplaceScene(std::move(pScene));
    }

    // The arcade scene's build order: reset, register, map, shapes, board, tray.
    void StartArcade(bool bRegister = true)
    {
        // A test that has written its own arcade.txt beforehand keeps it.
        if (!std::filesystem::exists(m_pathRoot / "data/arcade.txt"))
            WriteData("data/arcade.txt", ArcadeFile());
        BuildScene(Size(680.0f, 600.0f), Size(700.0f, 260.0f));
        DataManager& data = Data();
        data.m_nGameMode = kGameModeArcade;
        data.InitSceneData();
        if (bRegister)
            data.setCallBackFunc(m_pReceiver, &EventReceiver::OnEvent);
        data.InitMapData();
        data.InitButtomData();
        data.InitMapBlock(m_pBoard);
        data.InitButtomBlock(m_pTray);
    }

    void Tick(int nFrames = 1)
    {
        for (int i = 0; i < nFrames; ++i)
            Director::GetInstance().Tick(kFrame);
    }
    // Rounding up means that at least the asked time passes: 0.11 s is 6.6 frames and runs 7.
    void TickSeconds(float fSeconds) { Tick(static_cast<int>(std::ceil(fSeconds / kFrame))); }

    // Runs frames until the data model's animations are over (bounded).
    void Settle(int nMaxFrames = 600)
    {
        // Both conditions are needed, as actions may still run when the model's flag is down. The
        // limit of 600 frames, 10 s, ends the loop even if an action repeats for ever; reaching it
        // is not reported, so a caller that depends on rest must check for it.
        for (int i = 0; i < nMaxFrames && (Data().m_bActionRunning || Director::GetInstance().GetActionManager().GetActionCount() > 0); ++i)
            Tick();
    }

    Vec2 WorldOf(const Node* pNode) const
    {
        // A node's position is given in its parent's space, so the parent converts it. A node
        // without a parent is already in the outermost space.
        return pNode->GetParent() != nullptr ? pNode->GetParent()->ConvertToWorldSpace(pNode->GetPosition())
                                             : pNode->GetPosition();
    }

    ArcadeDropResult Drop(int nSlot, int nRow, int nCol)
    {
        // The helper gets touch and time as two callbacks, so a drop takes the same way through
        // TouchEvent as a finger. The filter -1 leaves the choice of piece to the touch point, so
        // nSlot has to be picked by position.
        return DropArcadePiece(
            nSlot, nRow, nCol, [this](eTouch ePhase, Vec2 v2World) { Data().TouchEvent(v2World, ePhase, -1); },
            [this](int nFrames) { Tick(nFrames); });
    }

    // Fills board cells as if restored: a sprite of colour nColor on each.
    void Fill(const std::vector<std::pair<int, int>>& vecCells, int nColor = 1)
    {
        DataManager& data = Data();
        for (const auto& [r, c] : vecCells)
        {
            // The cell is written directly, without TouchEvent, so there is no score, event or
            // save. The board must have been built, since pTop supplies the position, and the cell
            // should be empty: pFill is overwritten and an earlier sprite would stay on the board.
            tagBlockData& cell = data.m_vecMapBlock[r][c];
            std::unique_ptr<Sprite> pSprite = Sprite::Create(data.m_strArcadeBlockImg[nColor]);
            pSprite->SetPosition(cell.pTop->GetPosition());
            cell.pFill = m_pBoard->AddChild(std::move(pSprite), 4);
            cell.bFilled = true;
            cell.nColor = nColor;
        }
    }

    // Replaces the piece of a slot by a fresh one of the given shape and colour, at its home.
    void SetSlot(int nSlot, int nShape, int nColor = 2) { BareArcadeStage::SetSlot(nSlot, nShape, nColor); }

    std::filesystem::path m_pathRoot;
    // These pointers own nothing. They are set by BuildScene and refer to the scene it built last,
    // so a copy kept across another BuildScene call points into the old scene.
    Scene* m_pScene = nullptr;
    Node* m_pRoot = nullptr;
    Node* m_pBoard = nullptr;
    Node* m_pTray = nullptr;
    EventReceiver* m_pReceiver = nullptr;
    static inline int s_nCase = 0;
};
} // namespace GameModelTest
