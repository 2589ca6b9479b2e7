#pragma once
// A fresh bridge for each test: no backend, an empty call log, a settings store and data directory of its own
// in a temporary folder, a known visible size, and the data model and the video state as after construction.

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/platform/JavaBridge.h"
#include "engine/platform/NativeBackend.h"
#include "engine/store/FileUtils.h"
#include "engine/store/SettingsStore.h"
#include "game/model/DataManager.h"
#include "game/ui/VideoAdState.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace BridgeTest
{
const std::string kClass = "com/quillo/pentavo/free/MarlMarlAdSDK";

// One call as a native backend function received it.
struct Received
{
    std::string strMethod;
    std::string strSignature;
    std::vector<JavaArg> vecArgs;
};

class BridgeFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char szTemplate[] = "/tmp/pentavo-bridge-XXXXXX";
        const char* szDir = mkdtemp(szTemplate);
        ASSERT_NE(szDir, nullptr);
        m_strDataDir = std::string(szDir) + "/";
        FileUtils::GetInstance().SetWritablePath(m_strDataDir);
        SettingsStore::SetDataDir(m_strDataDir);
        Director::GetInstance().Reset();
        SetVisibleSize(720.0f, 1560.0f);
        DataManager::GetInstance().ResetForTests();
        VideoAdState::GetInstance().UnSetCBData();
        JavaBridge::GetInstance().SetBackend(nullptr);
        JavaBridge::GetInstance().ClearCallLog();
    }

    void TearDown() override
    {
        Log::SetSink(nullptr);
        JavaBridge::GetInstance().SetBackend(nullptr);
        JavaBridge::GetInstance().ClearCallLog();
        VideoAdState::GetInstance().UnSetCBData();
        Director::GetInstance().Reset();
        DataManager::GetInstance().ResetForTests();
        SettingsStore::GetInstance().Close();
        std::error_code ec;
        std::filesystem::remove_all(m_strDataDir, ec);
    }

    // The frame in design units, so the visible size is exactly the frame.
    static void SetVisibleSize(float fWidth, float fHeight)
    {
        Director& director = Director::GetInstance();
        director.SetFrameSize(fWidth, fHeight);
        director.SetDesignResolutionSize(fWidth, fHeight, eResolutionPolicyFixedWidth);
    }

    // Installs a native backend that records every call of the listed methods and answers nAnswer.
    NativeBackend& InstallRecorder(const std::vector<std::pair<std::string, std::string>>& vecMethods,
                                   std::function<int(const Received&)> fnAnswer = nullptr)
    {
        auto pBackend = std::make_unique<NativeBackend>();
        for (const auto& [strMethod, strSignature] : vecMethods)
            pBackend->Register(kClass, strMethod, strSignature,
                               [this, strMethod = strMethod, strSignature = strSignature,
                                fnAnswer](const std::vector<JavaArg>& vecArgs)
                               {
                                   m_vecReceived.push_back(Received{strMethod, strSignature, vecArgs});
                                   return fnAnswer ? fnAnswer(m_vecReceived.back()) : 0;
                               });
        NativeBackend& backend = *pBackend;
        JavaBridge::GetInstance().SetBackend(std::move(pBackend));
        return backend;
    }

    // Collects log lines from now on.
    void CaptureLog()
    {
        Log::SetSink(
            [this](eLogLevel eLevel, const std::string& strTag, const std::string& str) {
                m_vecLog.push_back({eLevel, strTag + ": " + str});
            });
    }

    struct LogLine
    {
        eLogLevel eLevel;
        std::string str;
    };

    std::string m_strDataDir;
    std::vector<Received> m_vecReceived;
    std::vector<LogLine> m_vecLog;
};
} // namespace BridgeTest
