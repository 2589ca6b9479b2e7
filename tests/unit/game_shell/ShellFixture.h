#pragma once
// A fresh shell for each test: an asset root of its own in a temporary folder holding the test layouts (and the
// game's gift skeleton and particle files when they have been built), the search path "res" the game adds, a
// settings store of its own, a 720x1280 screen, a Java side that answers the queries a test asks for, and the
// singletons as after construction.

#include "engine/core/Director.h"
#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "hosts/common/AutomationHooks.h"
#include "engine/platform/JavaBridge.h"
#include "engine/platform/NativeBackend.h"
#include "engine/render/PngWriter.h"
#include "engine/render/Scramble.h"
#include "engine/render/TextureCache.h"
#include "engine/store/FileUtils.h"
#include "engine/store/LocalClock.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/Widget.h"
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
#include <string>
#include <vector>

namespace ShellTest
{
constexpr float kFrame = 1.0f / 60.0f;
const std::string kClass = "com/quillo/pentavo/free/MarlMarlAdSDK";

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
    int Count(const std::string& strPart) const
    {
        int n = 0;
        for (const std::string& s : m_vecLines)
            n += s.find(strPart) != std::string::npos ? 1 : 0;
        return n;
    }
    std::vector<std::string> m_vecLines;
};

class ShellFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* szBase = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
        m_pathRoot = std::filesystem::path(szBase) /
                     ("pentavo-shell-" + std::to_string(::getpid()) + "-" + std::to_string(s_nCase++));
        std::filesystem::remove_all(m_pathRoot);
        std::filesystem::create_directories(m_pathRoot / "res" / "csb");
        std::filesystem::create_directories(m_pathRoot / "settings");
        for (const auto& entry : std::filesystem::directory_iterator(SHELL_TEST_CSB_DIR))
            std::filesystem::copy_file(entry.path(), m_pathRoot / "res" / "csb" / entry.path().filename());
        const std::filesystem::path pathBuilt = std::filesystem::path(PENTAVO_BINARY_DIR) / "res" / "res";
        for (const char* szFolder : {"gift", "plist"})
            if (std::filesystem::is_directory(pathBuilt / szFolder))
                std::filesystem::copy(pathBuilt / szFolder, m_pathRoot / "res" / szFolder,
                                      std::filesystem::copy_options::recursive);

        FileUtils& files = FileUtils::GetInstance();
        files.SetDefaultRoot(m_pathRoot.string());
        files.ClearSearchPaths();
        files.AddSearchPath("res");
        SettingsStore::SetDataDir((m_pathRoot / "settings").string());
        files.SetWritablePath((m_pathRoot / "settings").string() + "/");
        // Effects would only look for sound files that are not there.
        SettingsStore::GetInstance().SetBoolForKey("key_sound", false);
        LocalClock::SetToday(LocalDate{2024, 6, 12});

        Director::GetInstance().Reset();
        Director::GetInstance().SetFrameSize(720.0f, 1280.0f);
        InitView();
        TextureCache::GetInstance().RemoveAllTextures();
        DataManager::GetInstance().ResetForTests();
        UIManager::GetInstance().ResetForTests();
        VideoAdState::GetInstance().UnSetCBData();
        InstallJava({});
    }

    void TearDown() override
    {
        Log::SetSink(nullptr);
        TextureCache::GetInstance().FinishAsync();
        Director::GetInstance().Reset();
        UIManager::GetInstance().ResetForTests();
        DataManager::GetInstance().ResetForTests();
        AutomationHooks::GetInstance().Clear();
        TextureCache::GetInstance().RemoveAllTextures();
        JavaBridge::GetInstance().SetBackend(nullptr);
        JavaBridge::GetInstance().ClearCallLog();
        SettingsStore::GetInstance().Close();
        FileUtils::GetInstance().ClearSearchPaths();
        std::error_code ec;
        std::filesystem::remove_all(m_pathRoot, ec);
    }

    // A Java side whose queries answer as given ("hasVideo" -> 1, ...); every other method of the table is
    // missing, so it is only recorded by the bridge.
    void InstallJava(const std::map<std::string, int>& mapAnswers)
    {
        auto pBackend = std::make_unique<NativeBackend>();
        const std::map<std::string, std::string> mapSignatures = {
            {"hasVideo", "()I"}, {"hasIcon", "()I"}, {"hasNative", "(I)I"}};
        for (const auto& [strMethod, nAnswer] : mapAnswers)
        {
            const int n = nAnswer;
            pBackend->Register(kClass, strMethod, mapSignatures.at(strMethod),
                               [n](const std::vector<JavaArg>&) { return n; });
        }
        JavaBridge::GetInstance().SetBackend(std::move(pBackend));
        JavaBridge::GetInstance().ClearCallLog();
    }

    // The methods called on the Java side so far, in order.
    static std::vector<std::string> JavaMethods()
    {
        std::vector<std::string> vec;
        for (const JavaCall& call : JavaBridge::GetInstance().GetCallLog())
            vec.push_back(call.m_strMethod);
        return vec;
    }
    static int JavaCount(const std::string& strMethod)
    {
        int n = 0;
        for (const std::string& s : JavaMethods())
            n += s == strMethod ? 1 : 0;
        return n;
    }
    static const JavaCall* LastJavaCall(const std::string& strMethod)
    {
        static std::vector<JavaCall> s_vecLog;
        s_vecLog = JavaBridge::GetInstance().GetCallLog();
        for (auto it = s_vecLog.rbegin(); it != s_vecLog.rend(); ++it)
            if (it->m_strMethod == strMethod)
                return &*it;
        return nullptr;
    }

    // A running plain scene (a play scene stands in for the dialogs' parent).
    Scene* RunPlainScene()
    {
        std::unique_ptr<Scene> pScene = Scene::Create();
        Scene* pRaw = pScene.get();
        Director& director = Director::GetInstance();
        if (director.GetRunningScene() == nullptr)
            director.RunWithScene(std::move(pScene));
        else
            director.ReplaceScene(std::move(pScene));
        return pRaw;
    }

    void Tick(int nFrames = 1)
    {
        for (int i = 0; i < nFrames; ++i)
            Director::GetInstance().Tick(kFrame);
    }
    // Frames for fSeconds of game time (rounded to the nearest frame).
    void TickSeconds(float fSeconds) { Tick(static_cast<int>(std::lround(fSeconds / kFrame))); }

    static Vec2 WorldCentre(const Node* pNode)
    {
        const Size sz = pNode->GetContentSize();
        return pNode->ConvertToWorldSpace(Vec2(0.5f * sz.width, 0.5f * sz.height));
    }
    // Finger down and up over the node, one frame apart.
    void TapNode(const Node* pNode, int nFinger = 0)
    {
        const Vec2 v2At = WorldCentre(pNode);
        Director::GetInstance().DispatchTouch(nFinger, eTouchPhaseBegan, v2At);
        Tick();
        Director::GetInstance().DispatchTouch(nFinger, eTouchPhaseEnded, v2At);
    }
    static Node* Find(Node* pRoot, const std::string& strName)
    {
        return pRoot != nullptr ? pRoot->FindChildRecursive(strName) : nullptr;
    }

    // A w x h PNG of one colour at root/strName, scrambled like the game's pictures when bScrambled.
    void WritePicture(const std::string& strName, int nWidth, int nHeight, bool bScrambled)
    {
        std::vector<uint8_t> vecPixels(static_cast<size_t>(nWidth) * nHeight * 4);
        for (size_t i = 0; i < vecPixels.size(); ++i)
            vecPixels[i] = PixelByte(i); // noise: the file grows past the scramble extent
        std::vector<uint8_t> vecFile;
        ASSERT_TRUE(PngWriter::Encode(vecPixels.data(), nWidth, nHeight, vecFile));
        if (bScrambled)
            ScrambleBytes(vecFile.data(), vecFile.size());
        const std::filesystem::path path = m_pathRoot / strName;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(vecFile.data()), static_cast<std::streamsize>(vecFile.size()));
    }

    // A hash of the index, so neither the deflate step nor the row filters of PNG can shrink the file much.
    static uint8_t PixelByte(size_t i)
    {
        uint64_t x = static_cast<uint64_t>(i) * 0x9E3779B97F4A7C15ull;
        x ^= x >> 29;
        x *= 0xBF58476D1CE4E5B9ull;
        x ^= x >> 32;
        return static_cast<uint8_t>(x);
    }

    std::string FullPath(const std::string& strName) const { return (m_pathRoot / strName).string(); }

    std::filesystem::path m_pathRoot;
    static inline int s_nCase = 0;
};
} // namespace ShellTest
