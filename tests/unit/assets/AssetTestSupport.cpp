/*
 * Points the FileUtils and TextureCache singletons at the assets of this build and fills the cache
 * from the two picture lists. PreloadPictures calls UseBuiltAssets first, because its reads go
 * through that root and search path. Both keep a static done flag, so every test can call them
 * without repeating the work.
 */
#include "tests/unit/assets/AssetTestSupport.h"

#include "engine/render/Image.h"
#include "engine/render/Scramble.h"
#include "engine/render/TextureCache.h"
#include "engine/store/FileUtils.h"
#include "tools/assetbuilder/PictureLists.h"

#include <fstream>
#include <iterator>

namespace AssetTestSupport
{
std::string AssetRoot()
{
    return std::string(PENTAVO_BINARY_DIR) + "/res/";
}

std::string BuiltPath(const std::string& strName)
{
    return AssetRoot() + "res/" + strName;
}

void UseBuiltAssets()
{
    static bool s_bDone = false;
    if (s_bDone) return;
    // Set before the work, so a second call returns at once and "res" is added as a search path
    // just once.
    s_bDone = true;
    FileUtils& files = FileUtils::GetInstance();
    files.SetDefaultRoot(AssetRoot());
    files.AddSearchPath("res");
    TextureCache::GetInstance().LoadContentScaleFile(TextureCache::kContentScaleFile);
}

std::vector<std::string> PreloadPictures()
{
    static bool s_bDone = false;
    static std::vector<std::string> s_vecFailed;
    if (s_bDone) return s_vecFailed;
    s_bDone = true;
    UseBuiltAssets();
    FileUtils& files = FileUtils::GetInstance();
    auto load = [&](std::string_view name)
    {
        const std::string strName(name);
        std::vector<uint8_t> vecData = files.GetDataFromFile(strName);
        // The files lie scrambled on disk, so the bytes are restored in place before Image decodes
        // them.
        ScrambleBytes(vecData.data(), vecData.size());
        Image image;
        if (vecData.empty() || !image.InitWithBytes(vecData.data(), vecData.size()))
        {
            // A missing or undecodable picture is noted by name and the others still load; later
            // calls return the same list.
            s_vecFailed.push_back(strName);
            return;
        }
        TextureCache& cache = TextureCache::GetInstance();
        cache.AddImage(image, files.FullPathForFilename(strName), cache.GetFileContentScale());
    };
    for (std::string_view name : PictureLists::kLoadingPictures)
        load(name);
    for (std::string_view name : PictureLists::kPreloadPictures)
        load(name);
    return s_vecFailed;
}

std::vector<uint8_t> ReadFile(const std::string& strFullPath)
{
    std::ifstream in(strFullPath, std::ios::binary);
    if (!in) return {};
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace AssetTestSupport
