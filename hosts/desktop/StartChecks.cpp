#include "hosts/desktop/StartChecks.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace
{
// Read by the loading scene and the menu before the player can do anything (paths from the asset root; the game
// adds "res" as a search path). Without them the game would start as a window of missing pictures.
const char* const kFirstSceneFiles[] = {
    "res/content_scale.txt",  "res/csb/loading.csb", "res/csb/start.csb",
    "res/data/levels_ct.txt", "res/data/arcade.txt",     "res/fonts",
};
} // namespace

std::string CheckGameAssetRoot(const std::string& strRoot)
{
    std::error_code ec;
    const std::filesystem::path root(strRoot);
    if (!std::filesystem::is_directory(root, ec))
        return "the asset folder " + strRoot + " does not exist (--assets DIR names another)";
    std::vector<std::string> vecMissing;
    for (const char* szFile : kFirstSceneFiles)
        if (!std::filesystem::exists(root / szFile, ec))
            vecMissing.emplace_back(szFile);
    if (vecMissing.empty()) return {};
    std::string strLine = "the asset folder " + strRoot + " lacks " + vecMissing.front();
    if (vecMissing.size() > 1) strLine += " and " + std::to_string(vecMissing.size() - 1) + " more";
    return strLine + " (is it a built res/ tree?)";
}

std::string ReadScriptFile(const std::string& strPath, std::string& strText)
{
    std::error_code ec;
    // A folder opens and reads as nothing at all, which would run as an empty script.
    if (std::filesystem::is_directory(strPath, ec)) return "the script " + strPath + " is a folder, not a file";
    std::ifstream file(strPath, std::ios::binary);
    if (!file) return "the script " + strPath + " could not be read";
    std::ostringstream stream;
    stream << file.rdbuf();
    if (file.bad()) return "the script " + strPath + " could not be read";
    strText = stream.str();
    return {};
}
