#pragma once
// Helpers shared by the effect tests: log capture, a scratch folder, files written from text.

#include "engine/core/Log.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

// Collects every warning and error while alive.
class LogCapture
{
public:
    LogCapture()
    {
        Log::SetSink([this](eLogLevel eLevel, const std::string& strTag, const std::string& strMessage) {
            if (eLevel >= eLogLevel::eLogLevelWarn)
                m_vecLines.push_back(strTag + ": " + strMessage);
        });
    }
    ~LogCapture() { Log::SetSink(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& Lines() const { return m_vecLines; }
    std::size_t Count() const { return m_vecLines.size(); }
    bool AnyContains(const std::string& str) const
    {
        for (const std::string& strLine : m_vecLines)
            if (strLine.find(str) != std::string::npos)
                return true;
        return false;
    }

private:
    std::vector<std::string> m_vecLines;
};

// A fresh folder below the system's temporary directory, removed with everything in it at the end.
class ScratchDir
{
public:
    ScratchDir()
    {
        static std::atomic<int> s_nCounter{0};
        m_path = std::filesystem::temp_directory_path() /
                 ("pentavo-fx-" + std::to_string(::getpid()) + "-" + std::to_string(s_nCounter++));
        std::filesystem::create_directories(m_path);
    }
    ~ScratchDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // Absolute path of strName inside the folder.
    std::string Path(const std::string& strName) const { return (m_path / strName).string(); }

    std::string Write(const std::string& strName, const std::string& strContent) const
    {
        const std::filesystem::path p = m_path / strName;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << strContent;
        return p.string();
    }

private:
    std::filesystem::path m_path;
};
