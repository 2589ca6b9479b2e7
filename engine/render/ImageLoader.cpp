/*
 * Resolves a picture's path, reads its bytes, unscrambles them when asked and decodes them into an
 * Image. Read and DecodeBytes hand a failure back as text in the Result, while the two Load
 * functions share LoadLogged, which turns it into a log line and a null pointer.
 */
#include "engine/render/ImageLoader.h"

#include "engine/core/Log.h"
#include "engine/render/Scramble.h"
#include "engine/store/FileUtils.h"

ImageLoader::Result ImageLoader::DecodeBytes(std::vector<uint8_t> vecBytes, bool bUnscramble)
{
    Result result;
    if (vecBytes.empty())
    {
        result.strError = "empty file";
        return result;
    }
    // Has to happen before decoding, because the decoder tells PNG from JPEG by the leading
    // signature bytes.
    if (bUnscramble)
        ScrambleBytes(vecBytes.data(), vecBytes.size());
    auto pImage = std::make_unique<Image>();
    if (!pImage->InitWithBytes(vecBytes.data(), vecBytes.size()))
    {
        result.strError = pImage->GetError();
        return result;
    }
    result.pImage = std::move(pImage);
    return result;
}

ImageLoader::Result ImageLoader::Read(const std::string& strPath, bool bUnscramble)
{
    FileUtils& files = FileUtils::GetInstance();
    std::string strFullPath = files.FullPathForFilename(strPath);
    if (strFullPath.empty())
    {
        Result result;
        result.strError = "file not found";
        return result;
    }
    Result result = DecodeBytes(files.GetDataFromFile(strFullPath), bUnscramble);
    result.strFullPath = std::move(strFullPath);
    return result;
}

namespace
{
std::unique_ptr<Image> LoadLogged(const std::string& strPath, bool bUnscramble)
{
    ImageLoader::Result result = ImageLoader::Read(strPath, bUnscramble);
    if (!result.pImage)
        LOG_WARN("image", "cannot load picture '%s': %s", strPath.c_str(), result.strError.c_str());
    // The explicit move is needed: pImage is a member of result, not a local that return would
    // move by itself.
    return std::move(result.pImage);
}
} // namespace

std::unique_ptr<Image> ImageLoader::LoadScrambled(const std::string& strPath) { return LoadLogged(strPath, true); }

std::unique_ptr<Image> ImageLoader::LoadPlain(const std::string& strPath) { return LoadLogged(strPath, false); }
