#pragma once
// The arcade scene on a headless director: a fresh settings store and data folder per test, generated 80x70 cell
// pictures, the game's arcade board and shapes, the stand-in layouts compiled next to this test (or, in the
// real-asset fixture, the layouts and pictures the asset build made), no Java side unless a test installs one,
// and a fixed 1/60 s clock. Input goes through the director, so the scene's own listeners, the tutorial overlay
// and the dialogs' modal listeners all take part.

#include "../game_model/GameModelFixture.h"

#include "engine/core/Event.h"
#include "engine/platform/JavaBridge.h"
#include "engine/platform/LaunchOptions.h"
#include "engine/platform/NativeBackend.h"
#include "engine/render/Image.h"
#include "engine/render/Scramble.h"
#include "engine/ui/BitmapLabel.h"
#include "engine/ui/Widget.h"
#include "game/scenes/GamePlaySingle.h"

#include <algorithm>

namespace ArcadeTest
{
using GameModelTest::kFrame;

const std::string kBridgeClass = "com/quillo/pentavo/free/MarlMarlAdSDK";

class ArcadeFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* szBase = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
        m_pathRoot = std::filesystem::path(szBase) /
                     ("pentavo-game-arcade-" + std::to_string(::getpid()) + "-" + std::to_string(s_nCase++));
        std::filesystem::remove_all(m_pathRoot);
        std::filesystem::create_directories(m_pathRoot / "data");
        std::filesystem::create_directories(m_pathRoot / "settings");
        FileUtils& files = FileUtils::GetInstance();
        files.ClearSearchPaths();
        if (UseRealAssets())
        {
            files.SetDefaultRoot(PENTAVO_ASSET_RES_DIR);
            files.AddSearchPath("res");
        }
        else
        {
            files.SetDefaultRoot(m_pathRoot.string() + "/");
            files.AddSearchPath(PENTAVO_ARCADE_FIXTURE_DIR);
            WriteData("data/arcade.txt", GameModelTest::ArcadeFile());
        }
        // The real tree's pictures are sized in units by its scale file; the small fixtures have none (scale 1).
        TextureCache::GetInstance().LoadContentScaleFile(TextureCache::kContentScaleFile);
        SettingsStore::SetDataDir((m_pathRoot / "settings").string());
        SettingsStore& store = SettingsStore::GetInstance();
        // Sound and music would only look for files a test does not need.
        store.SetBoolForKey("key_sound", false);
        store.SetBoolForKey("key_music", false);

        Director::GetInstance().Reset();
        Director::GetInstance().SetFrameSize(720.0f, 1280.0f);
        InitView();
        if (UseRealAssets()) AddRealCellPictures();
        GameModelTest::AddAllPictures();
        DataManager& data = DataManager::GetInstance();
        data.ResetForTests();
        data.CreateShaderStates();
        data.m_nGameMode = kGameModeArcade;
        data.m_fnCreateArcadeScene = []() -> std::unique_ptr<Scene> { return GamePlaySingle::Create(); };
        UIManager::GetInstance().ResetForTests();
        JavaBridge::GetInstance().SetBackend(nullptr);
        JavaBridge::GetInstance().ClearCallLog();
        LaunchOptions::GetInstance().bReliveOffer = false;
        Random::Seed(20240601u);
    }

    void TearDown() override
    {
        Director::GetInstance().Reset();
        DataManager::GetInstance().ResetForTests();
        UIManager::GetInstance().ResetForTests();
        JavaBridge::GetInstance().SetBackend(nullptr);
        LaunchOptions::GetInstance().bReliveOffer = false;
        SettingsStore::GetInstance().Close();
        TextureCache::GetInstance().RemoveAllTextures();
        std::error_code ec;
        std::filesystem::remove_all(m_pathRoot, ec);
    }

    virtual bool UseRealAssets() const { return false; }

    // The cell pictures of the asset build, unscrambled where they ship scrambled, under their full paths (so the
    // board is laid out with the real picture sizes).
    void AddRealCellPictures()
    {
        const std::filesystem::path pathBlock = std::filesystem::path(PENTAVO_ASSET_RES_DIR) / "res" / "block";
        std::error_code ec;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(pathBlock, ec))
        {
            if (!entry.is_regular_file() || entry.path().extension() != ".png") continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::vector<uint8_t> vecBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            Image image;
            if (!image.InitWithBytes(vecBytes.data(), vecBytes.size()))
            {
                ScrambleBytes(vecBytes.data(), vecBytes.size());
                if (!image.InitWithBytes(vecBytes.data(), vecBytes.size())) continue;
            }
            TextureCache& cache = TextureCache::GetInstance();
            cache.AddImage(image, entry.path().lexically_normal().string(), cache.GetFileContentScale());
        }
    }

    void WriteData(const std::string& strName, const std::string& strText)
    {
        std::filesystem::create_directories((m_pathRoot / strName).parent_path());
        std::ofstream out(m_pathRoot / strName, std::ios::binary);
        out << strText;
    }

    DataManager& Data() { return DataManager::GetInstance(); }
    UIManager& UI() { return UIManager::GetInstance(); }
    SettingsStore& Store() { return SettingsStore::GetInstance(); }

    void FinishTutorial()
    {
        Store().SetIntegerForKey("arcade_tutorial_data", 3);
        Store().SetBoolForKey("arcade_tutorial", true);
    }

    // Builds the arcade scene and runs it (replacing any running scene at once).
    GamePlaySingle* StartScene()
    {
        std::unique_ptr<GamePlaySingle> pScene = GamePlaySingle::Create();
        if (!pScene) return nullptr;
        GamePlaySingle* pRaw = pScene.get();
        Director::GetInstance().RunWithScene(std::move(pScene));
        Tick();
        return pRaw;
    }

    GamePlaySingle* Running() const { return dynamic_cast<GamePlaySingle*>(Director::GetInstance().GetRunningScene()); }

    void Tick(int nFrames = 1)
    {
        for (int i = 0; i < nFrames; ++i)
            Director::GetInstance().Tick(kFrame);
    }
    void TickSeconds(float fSeconds) { Tick(static_cast<int>(std::ceil(fSeconds / kFrame))); }

    // Runs frames until the board's animations and every slide are over (bounded).
    void Settle(int nMaxFrames = 900)
    {
        for (int i = 0; i < nMaxFrames && (Data().m_bActionRunning || UI().m_bMoving); ++i)
            Tick();
    }

    void Touch(eTouchPhase ePhase, Vec2 v2World, int nId = 0)
    {
        Director::GetInstance().DispatchTouch(nId, ePhase, v2World);
    }
    void Tap(Vec2 v2World, int nId = 0)
    {
        Touch(eTouchPhaseBegan, v2World, nId);
        Tick();
        Touch(eTouchPhaseEnded, v2World, nId);
    }
    void BackKey() { Director::GetInstance().DispatchKeyReleased(kKeyBack); }

    // Drags a tray piece through the director, as a finger would.
    ArcadeDropResult Drop(int nSlot, int nRow, int nCol)
    {
        return DropArcadePiece(
            nSlot, nRow, nCol,
            [this](eTouch ePhase, Vec2 v2World)
            {
                Touch(ePhase == eTouchBegan   ? eTouchPhaseBegan
                      : ePhase == eTouchMoved ? eTouchPhaseMoved
                                              : eTouchPhaseEnded,
                      v2World);
            },
            [this](int nFrames) { Tick(nFrames); });
    }

    static Vec2 WorldOf(const Node* pNode)
    {
        return pNode->GetParent() != nullptr ? pNode->GetParent()->ConvertToWorldSpace(pNode->GetPosition())
                                             : pNode->GetPosition();
    }

    // Stores a saved game: the colour of every listed board cell, the tray's colours and shapes, the score.
    void SaveGame(const std::vector<std::pair<int, int>>& vecCells, int nColor,
                  const std::vector<std::pair<int, int>>& vecTray, int nScore)
    {
        SettingsStore::Batch batch;
        for (int r = 0; r < 9; ++r)
            for (int c = 0; c < 9; ++c)
                Store().SetIntegerForKey(DataManager::MapKey(r, c), -1);
        for (const auto& [r, c] : vecCells)
            Store().SetIntegerForKey(DataManager::MapKey(r, c), nColor);
        for (size_t i = 0; i < vecTray.size(); ++i)
        {
            Store().SetIntegerForKey(DataManager::MovePathKey(static_cast<int>(i)), vecTray[i].first);
            Store().SetIntegerForKey(DataManager::MoveDataKey(static_cast<int>(i)), vecTray[i].second);
        }
        Store().SetIntegerForKey("score_current", nScore);
    }

    // Every playable cell of the game's board.
    static std::vector<std::pair<int, int>> AllPlayable()
    {
        std::vector<std::pair<int, int>> vec;
        for (int r = 0; r < 9; ++r)
            for (int c = GameModelTest::kArcadeSpan[r][0]; c <= GameModelTest::kArcadeSpan[r][1]; ++c)
                vec.emplace_back(r, c);
        return vec;
    }

    bool HasBoardKeys()
    {
        for (const auto& [strKey, nValue] : Store().AllValues())
            if (strKey.rfind("map_", 0) == 0 || strKey.rfind("move_", 0) == 0) return true;
        return false;
    }

    // The Java-side calls of a method so far, in order.
    std::vector<JavaCall> Calls(const std::string& strMethod)
    {
        std::vector<JavaCall> vec;
        for (const JavaCall& call : JavaBridge::GetInstance().GetCallLog())
            if (call.m_strMethod == strMethod) vec.push_back(call);
        return vec;
    }

    // A Java side that answers the queries with nAnswer.
    void InstallJavaSide(int nHasNative, int nHasVideo = 1)
    {
        auto pBackend = std::make_unique<NativeBackend>();
        pBackend->Register(kBridgeClass, "hasNative", "(I)I",
                           [nHasNative](const std::vector<JavaArg>&) { return nHasNative; });
        pBackend->Register(kBridgeClass, "hasVideo", "()I",
                           [nHasVideo](const std::vector<JavaArg>&) { return nHasVideo; });
        JavaBridge::GetInstance().SetBackend(std::move(pBackend));
    }

    static std::string LabelText(const Node* pNode)
    {
        const auto* pLabel = dynamic_cast<const BitmapLabel*>(pNode);
        return pLabel != nullptr ? pLabel->GetString() : std::string("<no label>");
    }

    std::filesystem::path m_pathRoot;
    static inline int s_nCase = 0;
};
} // namespace ArcadeTest
