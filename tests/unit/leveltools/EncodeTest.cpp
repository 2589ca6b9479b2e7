/*
 * Runs the level tool's commands on temporary folders and checks exit codes, written files and
 * error texts. The key comes from the environment, so each test that encodes holds a KeySetting
 * during the call. This binary also supplies its own readdir, steered by two globals, so that a
 * test can make a folder listing break off. The expected codes are 0 for success, 2 for bad usage
 * or a bad key and 3 for a failed write, while a folder that cannot be listed ends the process
 * with 1.
 */
#include "LevelTestFiles.h"
#include "engine/store/XXTea.h"
#include "game/model/tools/LevelTools.h"
#include "tools/leveltool/LevelToolCommand.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>

// readdir as this test binary sees it: the C library's, or a disk that fails part-way through a folder (as a
// 32-bit build without large-file offsets fails with EOVERFLOW). The executable's definition comes first in
// symbol lookup, so the level tools call this one.
namespace
{
int g_nReaddirFailAfter = -1; // entries handed out before the failure; -1: never fails
int g_nReaddirErrno = 0;
} // namespace

// RTLD_NEXT looks past this definition to the next one in the search order; a plain lookup could
// find this function again and recurse without end. The lookup happens once, on the first call.
extern "C" dirent* readdir(DIR* pDir)
{
    // With 64-bit offsets on a 32-bit target the header routes readdir to readdir64: forward to the same one.
    static const auto pReal = reinterpret_cast<dirent* (*)(DIR*)>(
        dlsym(RTLD_NEXT, sizeof(long) == 4 && sizeof(off_t) == 8 ? "readdir64" : "readdir"));
    // The counter stays at 0 once it gets there, so later calls fail as well until a test resets
    // it. Starting from 2, two calls are forwarded and the third returns null.
    if (g_nReaddirFailAfter == 0)
    {
        // readdir returns null both at the end of a folder and on an error; only errno tells the
        // caller which it was.
        errno = g_nReaddirErrno;
        return nullptr;
    }
    if (g_nReaddirFailAfter > 0) --g_nReaddirFailAfter;
    return pReal(pDir);
}

namespace
{
std::vector<uint8_t> Bytes(const std::string& str)
{
    return std::vector<uint8_t>(str.begin(), str.end());
}

// Sets PENTAVO_XXTEA_KEY for one scope (or removes it), restoring the previous value afterwards.
class KeySetting
{
public:
    explicit KeySetting(const char* szKey)
    {
        const char* szOld = std::getenv("PENTAVO_XXTEA_KEY");
        m_bHadOld = szOld != nullptr;
        // Copied, because setenv or unsetenv below may invalidate the pointer that getenv
        // returned.
        if (szOld) m_strOld = szOld;
        if (szKey)
            setenv("PENTAVO_XXTEA_KEY", szKey, 1);
        else
            unsetenv("PENTAVO_XXTEA_KEY");
    }
    ~KeySetting()
    {
        if (m_bHadOld)
            setenv("PENTAVO_XXTEA_KEY", m_strOld.c_str(), 1);
        else
            unsetenv("PENTAVO_XXTEA_KEY");
    }

private:
    // Tells a variable that was unset from one that was set but empty, so the destructor can
    // restore either state.
    bool m_bHadOld = false;
    std::string m_strOld;
};
} // namespace

TEST(Encode, EncryptsEveryJsonFileIntoTheDataFolderAndDecryptsBack)
{
    LevelTempDir dir;
    const std::string strCatalogue = "{\"block_ct\":[{\"nMin\":3,\"nMax\":5}]}\n";
    WriteTextFile(dir / "block_ct.json", strCatalogue);
    WriteTextFile(dir / "empty.json", "");
    WriteTextFile(dir / "notes.txt", "not json");
    // A folder whose name matches the pattern, to show that only regular files are encoded.
    std::filesystem::create_directories(dir / "folder.json");
    // The tool does not create this folder itself; without it the run would end with 3.
    std::filesystem::create_directories(dir / "data");

    const KeySetting key("s3cr-7k");
    ASSERT_EQ(RunLevelTool({"encode", "--dir", dir.Path()}), 0);

    std::vector<std::string> vecNames;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "data"))
        vecNames.push_back(entry.path().filename().string());
    // Directory order is unspecified, so the names are sorted before comparing.
    std::sort(vecNames.begin(), vecNames.end());
    EXPECT_EQ(vecNames, (std::vector<std::string>{"block_ct.json", "empty.json"}));

    const std::string strCipher = ReadTextFile(dir / "data/block_ct.json");
    EXPECT_NE(strCipher, strCatalogue);
    std::vector<uint8_t> vecPlain;
    ASSERT_TRUE(XXTea::Decrypt(Bytes(strCipher), Bytes("s3cr-7k"), vecPlain));
    EXPECT_EQ(std::string(vecPlain.begin(), vecPlain.end()), strCatalogue);
    // This key differs from the right one only in the case of its last letter. Decrypt must report
    // failure rather than hand back garbage.
    EXPECT_FALSE(XXTea::Decrypt(Bytes(strCipher), Bytes("s3cr-7K"), vecPlain));
    ASSERT_TRUE(XXTea::Decrypt(Bytes(ReadTextFile(dir / "data/empty.json")), Bytes("s3cr-7k"), vecPlain));
    EXPECT_TRUE(vecPlain.empty());
}

TEST(Encode, TheKeyMustBeSetAndSevenBytesLong)
{
    LevelTempDir dir;
    WriteTextFile(dir / "a.json", "{}");
    std::filesystem::create_directories(dir / "data");
    // The cast gives the list a single element type, since nullptr and the literals would not
    // deduce to one. The cases are unset and lengths 0, 5 and 8, around the required 7.
    for (const char* szKey : {static_cast<const char*>(nullptr), "", "short", "eight888"})
    {
        const KeySetting key(szKey);
        EXPECT_EQ(RunLevelTool({"encode", "--dir", dir.Path()}), 2) << (szKey ? szKey : "(unset)");
        EXPECT_FALSE(FileExists(dir / "data/a.json"));
    }
}

TEST(Encode, AMissingDataFolderIsReportedAsAFailure)
{
    LevelTempDir dir;
    WriteTextFile(dir / "a.json", "{}");
    const KeySetting key("1234567");
    LogCapture log;
    EXPECT_EQ(RunLevelTool({"encode", "--dir", dir.Path()}), 3);
    EXPECT_TRUE(log.Contains("-------- fopen failed!"));
}

TEST(EncodeDeathTest, ADirectoryThatCannotBeListedEndsWithStatusOne)
{
    const KeySetting key("1234567");
    // EXPECT_EXIT runs the call in a child process, so its exit does not end the test run. The
    // text is matched against the child's stderr.
    EXPECT_EXIT(RunLevelTool({"encode", "--dir", "/nonexistent/pentavo/keys"}), testing::ExitedWithCode(1),
                "cannot open /nonexistent/pentavo/keys");
}

TEST(EncodeDeathTest, AFolderThatFailsWhileBeingListedEndsWithOneLineAndStatusOne)
{
    LevelTempDir dir;
    WriteTextFile(dir / "a.json", "{}");
    WriteTextFile(dir / "b.json", "{}");
    const KeySetting key("1234567");
    for (const int nErrno : {EOVERFLOW, EIO})
    {
        // Both globals are set before the child process starts, so it sees them. The countdown
        // then happens in the child, and this process still holds 2 afterwards.
        g_nReaddirErrno = nErrno;
        g_nReaddirFailAfter = 2; // "." or ".." and one file: a partial listing that must not pass for the whole
        EXPECT_EXIT(RunLevelTool({"encode", "--dir", dir.Path()}), testing::ExitedWithCode(1),
                    "cannot list " + dir.Path() + ": " + std::strerror(nErrno))
            << nErrno;
        // The replacement serves the whole process, so leaving the 2 in place would break later
        // listings here after two entries.
        g_nReaddirFailAfter = -1;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "data"));
}

TEST(Encode, ListsRegularFilesContainingThePatternWithTheirPaths)
{
    LevelTempDir dir;
    WriteTextFile(dir / "a.json", "");
    WriteTextFile(dir / "b.json.bak", "");
    WriteTextFile(dir / "c.txt", "");
    std::filesystem::create_directories(dir / "d.json");
    std::vector<std::pair<std::string, std::string>> vecFiles;
    LevelTools::GetFilesInDir(vecFiles, dir.Path(), ".json");
    std::sort(vecFiles.begin(), vecFiles.end());
    // The pattern may occur anywhere in the name, so b.json.bak is listed although it does not end
    // in .json. The folder d.json is left out.
    EXPECT_EQ(vecFiles, (std::vector<std::pair<std::string, std::string>>{{dir / "a.json", "a.json"},
                                                                          {dir / "b.json.bak", "b.json.bak"}}));
}

TEST(LevelToolCommand, RejectsBadUsage)
{
    // Among the cases are an option without its value, a pack count of 0 and an option given
    // twice.
    const std::vector<std::vector<std::string>> vecCases = {
        {},
        {"sort"},
        {"filter", "--source", "x"},
        {"filter", "--source", "x", "--output"},
        {"filter", "--source", "x", "--output", "y", "--extra", "z"},
        {"merge", "--source", "x", "--output", "y"},
        {"encode"},
        {"report", "--dir", "x", "--packs", "0"},
        {"filter", "--source", "x", "--source", "y", "--output", "z"},
    };
    for (const auto& vecArgs : vecCases)
    {
        std::string strCase;
        for (const std::string& s : vecArgs)
            strCase += s + " ";
        EXPECT_EQ(RunLevelTool(vecArgs), 2) << strCase;
    }
}
