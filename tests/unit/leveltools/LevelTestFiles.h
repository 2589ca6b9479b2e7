/*
 * Gives a test its own directory that is deleted with its object, functions that write and read
 * whole files byte for byte, and a log sink that remembers messages. Both classes tie their effect
 * to their lifetime, so a test keeps the object in scope while it uses the directory or expects
 * messages.
 */
#pragma once
// Scratch directories and small file helpers for the level tool tests.

#include "engine/core/Log.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

class LevelTempDir
{
public:
    LevelTempDir()
    {
        const char* szBase = std::getenv("TMPDIR");
        std::string strTemplate = std::string(szBase && szBase[0] ? szBase : "/tmp") + "/pentavo-levels-XXXXXX";
        // mkdtemp replaces the six X in place and creates the directory; on failure m_strPath
        // stays empty, which tells the destructor that there is nothing to delete.
        if (::mkdtemp(strTemplate.data())) m_strPath = strTemplate;
    }
    ~LevelTempDir()
    {
        std::error_code error;
        if (!m_strPath.empty()) std::filesystem::remove_all(m_strPath, error);
    }
    // A copy would delete the directory while the other object still uses it.
    LevelTempDir(const LevelTempDir&) = delete;
    LevelTempDir& operator=(const LevelTempDir&) = delete;

    const std::string& Path() const { return m_strPath; }
    std::string operator/(const std::string& strName) const { return m_strPath + "/" + strName; }

private:
    std::string m_strPath;
};

inline void WriteTextFile(const std::string& strPath, const std::string& strText)
{
    std::filesystem::create_directories(std::filesystem::path(strPath).parent_path());
    std::ofstream file(strPath, std::ios::binary);
    file << strText;
}

inline std::string ReadTextFile(const std::string& strPath)
{
    // A file that cannot be opened reads as an empty string, just like an empty file.
    std::ifstream file(strPath, std::ios::binary);
    std::stringstream stream;
    stream << file.rdbuf();
    return stream.str();
}

inline bool FileExists(const std::string& strPath)
{
    return std::filesystem::exists(strPath);
}

// Lines of levels joined as a file: one line feed after each.
inline std::string Lines(const std::vector<std::string>& vecLines)
{
    std::string strText;
    for (const std::string& strLine : vecLines)
        strText += strLine + "\n";
    return strText;
}

// Captures log lines for the lifetime of the object.
class LogCapture
{
public:
    LogCapture()
    {
        // The sink holds this object's address, so the destructor has to replace it before
        // m_vecLines is gone.
        Log::SetSink([this](eLogLevel, const std::string&, const std::string& strMessage)
                     { m_vecLines.push_back(strMessage); });
    }
    ~LogCapture() { Log::SetSink(nullptr); }
    bool Contains(const std::string& strText) const
    {
        for (const std::string& strLine : m_vecLines)
            if (strLine.find(strText) != std::string::npos) return true;
        return false;
    }
    int Count(const std::string& strText) const
    {
        int n = 0;
        // Counts lines, not occurrences: a line with the text twice adds 1.
        for (const std::string& strLine : m_vecLines)
            n += strLine.find(strText) != std::string::npos ? 1 : 0;
        return n;
    }

private:
    std::vector<std::string> m_vecLines;
};
