/*
 * Turns a subcommand and its options into calls on LevelTools or PackReport and the outcome into
 * an exit status. RunLevelTool picks the branch by the first argument, has ParseOptions check the
 * rest into a map, and copies the values into the fields of one LevelTools object before starting
 * its work. The file operations report back through that object's failure count, so a run may
 * finish with some files failed. Wrong usage is reported on stderr before any work begins.
 */
#include "tools/leveltool/LevelToolCommand.h"

#include "game/model/tools/LevelTools.h"
#include "game/model/tools/PackReport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace
{
constexpr int kExitUsage = 2;
constexpr int kExitFiles = 3;
constexpr std::size_t kKeyLength = 7;

const char* const kUsage = "usage: pentavo-leveltool filter --source DIR --output DIR\n"
                           "       pentavo-leveltool merge --source DIR --output DIR --level-counts FILE\n"
                           "       pentavo-leveltool encode --dir DIR            (key: 7 bytes in PENTAVO_XXTEA_KEY)\n"
                           "       pentavo-leveltool catalogue --dir DIR [--packs N]\n"
                           "       pentavo-leveltool report --dir DIR [--packs N]\n";

// Returns the exit status so that callers can print the reason and leave in one statement.
int Usage(const std::string& strWhy)
{
    std::fprintf(stderr, "pentavo-leveltool: %s\n%s", strWhy.c_str(), kUsage);
    return kExitUsage;
}

// Options after the subcommand: every one of vecAllowed once with a value; vecRequired must be present.
bool ParseOptions(const std::vector<std::string>& vecArgs, const std::vector<std::string>& vecAllowed,
                  const std::vector<std::string>& vecRequired, std::map<std::string, std::string>& mapOptions,
                  std::string& strError)
{
    // Index 0 is the subcommand, so names sit at odd positions with their values right after: for
    // {"filter", "--source", "a", "--output", "b"} the loop visits 1 and 3. A value is taken as it
    // stands, even if it starts with dashes.
    for (std::size_t i = 1; i < vecArgs.size(); i += 2)
    {
        const std::string& strName = vecArgs[i];
        bool bKnown = false;
        for (const std::string& strAllowed : vecAllowed)
            bKnown = bKnown || strAllowed == strName;
        if (!bKnown)
        {
            strError = "unknown option " + strName;
            return false;
        }
        if (i + 1 >= vecArgs.size())
        {
            strError = strName + " needs a value";
            return false;
        }
        // Without this test the later value would silently replace the earlier one.
        if (mapOptions.count(strName))
        {
            strError = strName + " given twice";
            return false;
        }
        mapOptions[strName] = vecArgs[i + 1];
    }
    for (const std::string& strRequired : vecRequired)
        if (!mapOptions.count(strRequired))
        {
            strError = strRequired + " is missing";
            return false;
        }
    return true;
}

// Returns 0 when nPacks is usable, else the exit status to leave with. Without --packs the count
// is LevelTools::kPacks.
int PackCount(const std::map<std::string, std::string>& mapOptions, int& nPacks)
{
    nPacks = LevelTools::kPacks;
    const auto it = mapOptions.find("--packs");
    if (it == mapOptions.end()) return 0;
    char* pEnd = nullptr;
    const long n = std::strtol(it->second.c_str(), &pEnd, 10);
    // "12x" is refused because pEnd stops at the x. A number too big for long is clamped by strtol
    // and then fails the upper limit.
    if (it->second.empty() || *pEnd != '\0' || n < 1 || n > 1000) return Usage("--packs needs a number from 1 to 1000");
    nPacks = static_cast<int>(n);
    return 0;
}
} // namespace

int RunLevelTool(const std::vector<std::string>& vecArgs)
{
    if (vecArgs.empty()) return Usage("no subcommand");
    const std::string& strCommand = vecArgs[0];
    std::map<std::string, std::string> mapOptions;
    std::string strError;
    LevelTools tools;

    if (strCommand == "filter")
    {
        if (!ParseOptions(vecArgs, {"--source", "--output"}, {"--source", "--output"}, mapOptions, strError))
            return Usage(strError);
        tools.m_strSourceDir = mapOptions["--source"];
        tools.m_strOutputDir = mapOptions["--output"];
        tools.FilterMap();
        // FilterMap's result is read from the failure count, so one failed file is enough for
        // status 3.
        return tools.m_nFailures > 0 ? kExitFiles : 0;
    }
    if (strCommand == "merge")
    {
        if (!ParseOptions(vecArgs, {"--source", "--output", "--level-counts"},
                          {"--source", "--output", "--level-counts"}, mapOptions, strError))
            return Usage(strError);
        std::string strCounts;
        // The counts are read and parsed before MergeData starts; if the file can't be read,
        // nothing is merged.
        if (!ToolText::ReadFile(mapOptions["--level-counts"], strCounts))
        {
            std::fprintf(stderr, "pentavo-leveltool: %s cannot be read\n", mapOptions["--level-counts"].c_str());
            return kExitFiles;
        }
        tools.m_vecLevelCt = ToolText::ParseLevelCounts(strCounts);
        tools.m_strSourceDir = mapOptions["--source"];
        tools.m_strOutputDir = mapOptions["--output"];
        tools.MergeData();
        return tools.m_nFailures > 0 ? kExitFiles : 0;
    }
    if (strCommand == "encode")
    {
        if (!ParseOptions(vecArgs, {"--dir"}, {"--dir"}, mapOptions, strError)) return Usage(strError);
        // The key is a setting of the machine that encodes, never stored in the program.
        const char* szKey = std::getenv("PENTAVO_XXTEA_KEY");
        // The null test must come first, as strlen needs a string. Both cases count as bad usage,
        // and the message tells them apart without printing the key.
        if (!szKey || std::strlen(szKey) != kKeyLength)
        {
            std::fprintf(stderr, "pentavo-leveltool: PENTAVO_XXTEA_KEY must hold the 7-byte encryption key (%s)\n",
                         szKey ? "it has another length" : "it is not set");
            return kExitUsage;
        }
        // Copies exactly kKeyLength bytes, leaving out the terminating zero.
        tools.m_vecKey.assign(szKey, szKey + kKeyLength);
        tools.m_strKeyDir = mapOptions["--dir"];
        tools.EncodeRes();
        return tools.m_nFailures > 0 ? kExitFiles : 0;
    }
    if (strCommand == "catalogue" || strCommand == "report")
    {
        if (!ParseOptions(vecArgs, {"--dir", "--packs"}, {"--dir"}, mapOptions, strError)) return Usage(strError);
        int nPacks = 0;
        // A nonzero result means the usage message has already been printed.
        if (const int nExit = PackCount(mapOptions, nPacks)) return nExit;
        if (strCommand == "catalogue") return PackReport::WriteCatalogue(mapOptions["--dir"], nPacks) ? 0 : kExitFiles;
        std::vector<tagPackStats> vecStats;
        std::vector<tagPackOrder> vecOrders;
        // Both lists grow by one entry per pack, so the same index means the same pack in the
        // table and in the order check.
        for (const auto& vecLevels : PackReport::ReadPacks(mapOptions["--dir"], nPacks))
        {
            vecStats.push_back(PackReport::Measure(vecLevels));
            vecOrders.push_back(PackReport::CheckOrder(vecLevels));
        }
        std::fputs(PackReport::FormatTable(vecStats).c_str(), stdout);
        std::fputs("\n", stdout);
        std::fputs(PackReport::FormatOrder(vecOrders).c_str(), stdout);
        return 0;
    }
    // Recognised only in place of a subcommand; after one, --help is an unknown option.
    if (strCommand == "--help" || strCommand == "-h")
    {
        std::fputs(kUsage, stdout);
        return 0;
    }
    return Usage("unknown subcommand " + strCommand);
}
