#pragma once
// The puzzle scenes, headless: a fresh settings store and asset folder per test, the test layouts of this folder
// (compiled next to the test), generated pictures in the texture cache, five small packs of one three-piece level
// shape, a recorder on the Java bridge, and a fixed 1/60 s clock.

#include "engine/action/ActionManager.h"
#include "engine/core/Director.h"
#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "engine/platform/JavaBridge.h"
#include "engine/platform/NativeBackend.h"
#include "engine/render/Image.h"
#include "engine/render/TextureCache.h"
#include "engine/store/FileUtils.h"
#include "engine/store/Random.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/BitmapLabel.h"
#include "engine/ui/Button.h"
#include "game/app/ScreenMetrics.h"
#include "game/model/DataManager.h"
#include "game/ui/UIManager.h"
#include "game/ui/VideoAdState.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace PuzzleScenesTest
{
constexpr float kFrame = 1.0f / 60.0f;
const std::string kBridgeClass = "com/quillo/pentavo/free/MarlMarlAdSDK";

// Level counts of the five test packs: one short pack, three pages (20, 20, 5), exactly two pages, one page, five.
const std::vector<int> kPackLevels = {3, 45, 40, 20, 5};

// Map rows 0..2 (drawn as columns) of four cells: pieces "1", "2" and "3" of three cells each, one fixed cell.
inline std::string LevelMap()
{
    return "1;1;2;2,1;3;3;2,-1;3;0;-1";
}

// The level buttons' font: ten digits, each 30 units wide, so two digits fit a 120-wide button with room to
// spare and three do not.
inline std::string DigitsFont()
{
    std::string strFont = "info face=\"Digits\" size=32 bold=0 italic=0 unicode=1 padding=0,0,0,0 spacing=0,0\n"
                          "common lineHeight=40 base=32 scaleW=300 scaleH=40 pages=1 packed=0\n"
                          "page id=0 file=\"digits.png\"\n"
                          "chars count=10\n";
    for (int d = 0; d < 10; ++d)
        strFont += "char id=" + std::to_string('0' + d) + " x=" + std::to_string(30 * d) +
                   " y=0 width=30 height=40 xoffset=0 yoffset=0 xadvance=30 page=0 chnl=15\n";
    return strFont;
}

inline void AddPicture(const std::string& strKey, int nWidth, int nHeight)
{
    Image image;
    image.InitWithRawRGBA(nWidth, nHeight, std::vector<uint8_t>(static_cast<size_t>(nWidth) * nHeight * 4, 200));
    TextureCache::GetInstance().AddImage(image, strKey);
}

inline void AddAllPictures()
{
    for (const char* szName : {"block/block_bg.png", "block/block_bg_1.png", "block/block_bg_2.png",
                               "block/block_bg_3.png", "block/block_fixed.png", "block/hand.png", "block/stencil.png"})
        AddPicture(szName, 80, 70);
    for (int i = 1; i <= 10; ++i)
    {
        AddPicture("block/block_" + std::to_string(i) + ".png", 80, 70);
        AddPicture("block/arcade/block_" + std::to_string(i) + ".png", 80, 70);
    }
    const std::map<std::string, std::pair<int, int>> mapTest = {
        {"test/btn.png", {100, 100}},  {"test/pack.png", {560, 160}},      {"test/bar.png", {300, 20}},
        {"test/title.png", {200, 60}}, {"test/level.png", {120, 120}},     {"test/level_cur.png", {120, 120}},
        {"test/lock.png", {120, 120}}, {"test/lock_gift.png", {120, 120}}, {"test/dot.png", {30, 30}},
        {"test/dot_on.png", {30, 30}}, {"test/tip.png", {120, 100}},       {"test/tip_title.png", {80, 20}},
        {"test/plus.png", {30, 30}},   {"test/caption.png", {100, 40}},    {"test/light.png", {300, 300}},
        {"test/digits.png", {300, 40}},
    };
    for (const auto& [strKey, size] : mapTest)
        AddPicture(strKey, size.first, size.second);
    // The pack pictures: distinct widths, so that the caption shift of the puzzle scene can be told apart.
    const char* aszPacks[] = {"NOVICE", "REGULAR", "ADVANCED", "MASTER", "EXPERT"};
    for (int i = 0; i < 5; ++i)
    {
        AddPicture(std::string("btn/") + aszPacks[i] + ".png", 300, 80);
        AddPicture(std::string("btn/") + aszPacks[i] + "_.png", 120 + 20 * i, 40);
        AddPicture(std::string("img/") + aszPacks[i] + ".png", 400, 100);
    }
    for (int i = 1; i <= 8; ++i)
        AddPicture("img/win_title_" + std::to_string(i) + ".png", 400, 100);
    for (int i = 1; i <= 3; ++i)
        AddPicture("img/win_gift_" + std::to_string(i) + ".png", 400, 100);
}

// Collects log lines.
class LogCapture
{
public:
    LogCapture()
    {
        Log::SetSink([this](eLogLevel, const std::string& strTag, const std::string& strMessage)
                     { m_vecLines.push_back(strTag + ": " + strMessage); });
    }
    ~LogCapture() { Log::SetSink(nullptr); }
    bool Contains(const std::string& strPart) const
    {
        for (const std::string& s : m_vecLines)
            if (s.find(strPart) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> m_vecLines;
};

class PuzzleScenesFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* szBase = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
        m_pathRoot = std::filesystem::path(szBase) /
                     ("pentavo-puzzlescenes-" + std::to_string(::getpid()) + "-" + std::to_string(s_nCase++));
        std::filesystem::remove_all(m_pathRoot);
        std::filesystem::create_directories(m_pathRoot / "res");
        std::filesystem::create_directories(m_pathRoot / "settings");
        std::filesystem::create_symlink(PUZZLESCENES_LAYOUT_DIR, m_pathRoot / "res" / "csb");
        FileUtils::GetInstance().SetDefaultRoot(m_pathRoot.string());
        FileUtils::GetInstance().ClearSearchPaths();
        FileUtils::GetInstance().SetWritablePath((m_pathRoot / "settings").string() + "/");
        SettingsStore::SetDataDir((m_pathRoot / "settings").string());
        // Effects would only look for sound files that are not there.
        SettingsStore::GetInstance().SetBoolForKey("key_sound", false);

        WriteLevelFiles();
        WriteFile("test/digits.fnt", DigitsFont());
        Director::GetInstance().Reset();
        SetScreen(720.0f, 1280.0f);
        AddAllPictures();
        DataManager& data = DataManager::GetInstance();
        data.ResetForTests();
        data.InitLevelData();
        data.CreateShaderStates();
        data.m_nGameMode = kGameModePuzzle;
        UIManager::GetInstance().ResetForTests();
        VideoAdState::GetInstance().UnSetCBData();
        JavaBridge::GetInstance().SetBackend(nullptr);
        JavaBridge::GetInstance().ClearCallLog();
        Random::Seed(20240601u);
    }

    void TearDown() override
    {
        Director::GetInstance().Reset();
        JavaBridge::GetInstance().SetBackend(nullptr);
        JavaBridge::GetInstance().ClearCallLog();
        VideoAdState::GetInstance().UnSetCBData();
        UIManager::GetInstance().ResetForTests();
        DataManager::GetInstance().ResetForTests();
        SettingsStore::GetInstance().Close();
        std::error_code ec;
        std::filesystem::remove_all(m_pathRoot, ec);
    }

    void SetScreen(float fWidth, float fHeight)
    {
        Director::GetInstance().SetFrameSize(fWidth, fHeight);
        InitView();
        UIManager::GetInstance().ResetForTests();
    }

    void WriteFile(const std::string& strName, const std::string& strText)
    {
        std::filesystem::create_directories((m_pathRoot / strName).parent_path());
        std::ofstream out(m_pathRoot / strName, std::ios::binary);
        out << strText;
    }

    void WriteLevelFiles()
    {
        std::string strCounts;
        std::string strRanges = "{\"block_ct\": [";
        for (size_t i = 0; i < kPackLevels.size(); ++i)
        {
            strCounts += (i > 0 ? ";" : "") + std::to_string(kPackLevels[i]);
            strRanges += (i > 0 ? ", " : "") + std::string("{\"nMin\": ") + std::to_string(2 + i) +
                         ", \"nMax\": " + std::to_string(5 + 2 * i) + "}";
            std::string strPack;
            for (int n = 0; n < kPackLevels[i]; ++n)
                strPack += LevelMap() + "\n";
            WriteFile("data/" + std::to_string(i + 1) + ".txt", strPack);
        }
        WriteFile("data/levels_ct.txt", strCounts + "\n");
        WriteFile("data/block_ct.json", strRanges + "]}");
    }

    // Progress as the store keeps it.
    void SetUnlock(int nPack, int nUnlock)
    {
        SettingsStore::GetInstance().SetIntegerForKey("key_unlock_level_1_" + std::to_string(nPack), nUnlock);
    }
    void FinishTutorial()
    {
        SettingsStore::GetInstance().SetBoolForKey("puzzle_tutorial", true);
        SettingsStore::GetInstance().SetIntegerForKey("puzzle_tutorial_data", 1);
    }

    // Answers: "hasVideo", "hasNative" and the rest from the map (default 0); every call is in the bridge's log.
    void InstallServices(std::map<std::string, int> mapAnswers)
    {
        auto pBackend = std::make_unique<NativeBackend>();
        const std::vector<std::pair<std::string, std::string>> vecMethods = {
            {"hasVideo", "()I"},
            {"hasNative", "(I)I"},
            {"play_Video", "()V"},
            {"on_Rate", "()V"},
            {"on_ShowWinDlgAd0", "()V"},
            {"on_ShowWinDlgAd1", "()V"},
            {"on_ShowNativeAd", "(FFFI)V"},
            {"on_HideNativeAd", "()V"},
            {"Set_RankValue", "(II)V"},
            {"SetUmengWin", "(II)I"},
            {"RunGameStart", "(I)V"},
            {"SetLevel", "(I)V"},
            {"on_ShowPauseDlgAd0", "()V"},
            {"on_ShowPauseDlgAd1", "()V"},
        };
        for (const auto& [strMethod, strSignature] : vecMethods)
        {
            const int nAnswer = mapAnswers.count(strMethod) > 0 ? mapAnswers[strMethod] : 0;
            pBackend->Register(kBridgeClass, strMethod, strSignature,
                               [nAnswer](const std::vector<JavaArg>&) { return nAnswer; });
        }
        JavaBridge::GetInstance().SetBackend(std::move(pBackend));
    }

    // The calls of one Java method so far, with their arguments.
    std::vector<std::vector<JavaArg>> Calls(const std::string& strMethod)
    {
        std::vector<std::vector<JavaArg>> vecCalls;
        for (const JavaCall& call : JavaBridge::GetInstance().GetCallLog())
            if (call.m_strMethod == strMethod) vecCalls.push_back(call.m_vecArgs);
        return vecCalls;
    }

    DataManager& Data() { return DataManager::GetInstance(); }
    UIManager& UI() { return UIManager::GetInstance(); }

    template <class T> T* Run(std::unique_ptr<T> pScene)
    {
        T* pRaw = pScene.get();
        if (pScene)
        {
            Director& director = Director::GetInstance();
            if (director.GetRunningScene() == nullptr)
                director.RunWithScene(std::move(pScene));
            else
                director.ReplaceScene(std::move(pScene));
        }
        Tick();
        return pRaw;
    }

    void Tick(int nFrames = 1)
    {
        for (int i = 0; i < nFrames; ++i)
            Director::GetInstance().Tick(kFrame);
    }
    void TickSeconds(float fSeconds) { Tick(static_cast<int>(std::ceil(fSeconds / kFrame))); }

    template <class T> T* Running() { return dynamic_cast<T*>(Director::GetInstance().GetRunningScene()); }

    // Frames until the running scene is a T (a switch fades for 0.4 s); null when it never comes.
    template <class T> T* WaitFor(float fSeconds = 1.0f)
    {
        for (int i = 0; i < static_cast<int>(fSeconds / kFrame); ++i)
        {
            if (T* pScene = Running<T>()) return pScene;
            Tick();
        }
        return Running<T>();
    }

    static Vec2 WorldOf(const Node* pNode)
    {
        return pNode->GetParent() != nullptr ? pNode->GetParent()->ConvertToWorldSpace(pNode->GetPosition())
                                             : pNode->GetPosition();
    }
    static Vec2 CentreOf(const Node* pNode)
    {
        const Size sz = pNode->GetContentSize();
        return pNode->ConvertToWorldSpace(Vec2(sz.width * 0.5f, sz.height * 0.5f));
    }

    void Touch(eTouchPhase ePhase, Vec2 v2World, int nId = 0)
    {
        Director::GetInstance().DispatchTouch(nId, ePhase, v2World);
    }
    // Finger down on the node's centre, one frame, up at the same place.
    void Tap(const Node* pNode)
    {
        ASSERT_NE(pNode, nullptr);
        const Vec2 v = CentreOf(pNode);
        Touch(eTouchPhaseBegan, v);
        Tick();
        Touch(eTouchPhaseEnded, v);
        Tick();
    }
    // Finger down at the node's centre, moved by v2Delta over a few frames, then up there.
    void Drag(const Node* pNode, Vec2 v2Delta, int nSteps = 6)
    {
        ASSERT_NE(pNode, nullptr);
        const Vec2 v = CentreOf(pNode);
        Touch(eTouchPhaseBegan, v);
        Tick();
        for (int i = 1; i <= nSteps; ++i)
        {
            Touch(eTouchPhaseMoved, v + v2Delta * (static_cast<float>(i) / static_cast<float>(nSteps)));
            Tick();
        }
        Touch(eTouchPhaseEnded, v + v2Delta);
        Tick();
    }

    // The first cell sprite of a piece, in grid order.
    Sprite* FirstCell(int nPiece)
    {
        for (const auto& vecRow : Data().m_vecMoveBlock[static_cast<size_t>(nPiece)].second)
            for (const tagBlockMoveData& cell : vecRow)
                if (cell.pBlock != nullptr) return cell.pBlock;
        return nullptr;
    }
    // The board cell where the piece's first cell lies in the solution.
    Sprite* SolutionCell(int nPiece)
    {
        const std::string& strCode = Data().m_vecMoveBlock[static_cast<size_t>(nPiece)].first.strCode;
        for (auto& vecRow : Data().m_vecMapBlock)
            for (tagBlockData& cell : vecRow)
                if (cell.IsPlayable() && cell.strCode == strCode) return cell.pTop;
        return nullptr;
    }
    // Drags the piece through the scene's touch listener onto its solution cells; nId the finger.
    void PlacePiece(int nPiece, int nId = 0)
    {
        Sprite* pFirst = FirstCell(nPiece);
        Sprite* pTarget = SolutionCell(nPiece);
        ASSERT_NE(pFirst, nullptr);
        ASSERT_NE(pTarget, nullptr);
        const Vec2 v2Down = WorldOf(pFirst);
        Touch(eTouchPhaseBegan, v2Down, nId);
        Tick();
        // The piece is lifted above the finger when it is picked up; aim with where its first cell is now.
        const Vec2 v2Up = v2Down + (WorldOf(pTarget) - WorldOf(pFirst));
        Touch(eTouchPhaseMoved, v2Up, nId);
        Tick();
        Touch(eTouchPhaseEnded, v2Up, nId);
        Tick();
    }

    // The UI manager creates the puzzle dialogs once the shell has wired them in; until then the flows that open
    // them cannot run.
    static std::string LabelText(Node* pNode)
    {
        auto* pLabel = dynamic_cast<BitmapLabel*>(pNode);
        return pLabel != nullptr ? pLabel->GetString() : std::string("<no label>");
    }
    static Node* Find(Node* pParent, const std::string& strName)
    {
        if (pParent == nullptr) return nullptr;
        Node* pNode = pParent->GetChildByName(strName);
        return pNode != nullptr ? pNode : pParent->FindChildRecursive(strName);
    }

    std::filesystem::path m_pathRoot;
    static inline int s_nCase = 0;
};
} // namespace PuzzleScenesTest
