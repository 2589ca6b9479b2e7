#pragma once
// What every game-data fuzz target shares: a quiet log, an asset root of its own in memory-backed storage (the
// input is written there as the file the game reads), stand-in cell pictures and a running scene holding the board
// and the tray, as the game's scenes give them to the data model.

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/render/Image.h"
#include "engine/render/TextureCache.h"
#include "engine/store/FileUtils.h"
#include "engine/store/SettingsStore.h"
#include "game/app/ScreenMetrics.h"
#include "game/model/DataManager.h"

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace GameFuzz
{
inline std::filesystem::path& Root()
{
    static std::filesystem::path s_root;
    return s_root;
}

inline void AddPicture(const std::string& strKey)
{
    Image image;
    image.InitWithRawRGBA(80, 70, std::vector<uint8_t>(80u * 70u * 4u, 200));
    TextureCache::GetInstance().AddImage(image, strKey);
}

inline void Init()
{
    Log::SetLevel(eLogLevel::eLogLevelError);
    Log::SetSink([](eLogLevel, const std::string&, const std::string&) {});
    const char* szBase = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
    Root() = std::filesystem::path(szBase) / ("pentavo-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Root() / "data");
    std::filesystem::create_directories(Root() / "settings");
    FileUtils::GetInstance().SetDefaultRoot(Root().string());
    SettingsStore::SetDataDir((Root() / "settings").string());
    SettingsStore::GetInstance().SetBoolForKey("key_sound", false);
    Director::GetInstance().SetFrameSize(720.0f, 1280.0f);
    InitView();
    for (const char* szName : {"block/block_bg.png", "block/block_bg_1.png", "block/block_bg_2.png",
                               "block/block_bg_3.png", "block/block_fixed.png", "block/hand.png", "block/stencil.png"})
        AddPicture(szName);
    for (int i = 1; i <= 10; ++i)
    {
        AddPicture("block/block_" + std::to_string(i) + ".png");
        AddPicture("block/arcade/block_" + std::to_string(i) + ".png");
    }
}

inline void Write(const std::string& strName, const uint8_t* pData, size_t nSize)
{
    std::ofstream out(Root() / strName, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(pData), static_cast<std::streamsize>(nSize));
}

struct Stage
{
    Node* pBoard = nullptr;
    Node* pTray = nullptr;
};

// A fresh running scene with a board of szBoard and a tray of szTray, and a reset data model.
inline Stage NewStage(Size szBoard, Size szTray)
{
    DataManager::GetInstance().ResetForTests();
    DataManager::GetInstance().CreateShaderStates();
    std::unique_ptr<Scene> pScene = Scene::Create();
    Scene* pRaw = pScene.get();
    std::unique_ptr<Node> pBoard = Node::Create();
    pBoard->SetContentSize(szBoard);
    std::unique_ptr<Node> pTray = Node::Create();
    pTray->SetContentSize(szTray);
    Stage stage;
    stage.pBoard = pRaw->AddChild(std::move(pBoard), 0, std::string("game_block"));
    stage.pTray = pRaw->AddChild(std::move(pTray), 0, std::string("buttom_block"));
    Director& director = Director::GetInstance();
    director.Reset();
    director.SetFrameSize(720.0f, 1280.0f);
    director.RunWithScene(std::move(pScene));
    return stage;
}

inline void Tick(int nFrames)
{
    for (int i = 0; i < nFrames; ++i)
        Director::GetInstance().Tick(1.0f / 60.0f);
}
} // namespace GameFuzz
