#pragma once
// A scratch directory under $TMPDIR for one test, removed with everything in it when the test ends.

#include <cstdlib>
#include <filesystem>
#include <string>

class TempDir
{
public:
    TempDir()
    {
        const char* szBase = std::getenv("TMPDIR");
        std::string strTemplate = std::string(szBase && szBase[0] ? szBase : "/tmp") + "/pentavo-test-XXXXXX";
        if (::mkdtemp(strTemplate.data())) m_strPath = strTemplate;
    }
    ~TempDir()
    {
        std::error_code ec;
        if (!m_strPath.empty()) std::filesystem::remove_all(m_strPath, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_strPath; }
    std::string operator/(const std::string& strName) const { return m_strPath + "/" + strName; }

private:
    std::string m_strPath;
};
