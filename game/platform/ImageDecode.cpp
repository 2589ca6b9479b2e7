#include "game/platform/ImageDecode.h"

#include "engine/render/ImageLoader.h"
#include "engine/render/TextureCache.h"
#include "engine/store/FileUtils.h"

std::unique_ptr<Image> of_get_image_decode(const std::string& strPath)
{
    std::unique_ptr<Image> pImage = ImageLoader::LoadScrambled(strPath);
    if (!pImage)
    {
        // Reported once, here: a layout's sprite of the same path must not read the scrambled file again as a
        // plain picture and report it a second time, as a wrong signature.
        const std::string strFullPath = FileUtils::GetInstance().FullPathForFilename(strPath);
        TextureCache::GetInstance().NoteUnreadable(strFullPath.empty() ? strPath : strFullPath);
    }
    return pImage;
}

Texture* of_get_texture_decode(const std::string& strPath)
{
    std::unique_ptr<Image> pImage = of_get_image_decode(strPath);
    if (!pImage) return nullptr;
    TextureCache& cache = TextureCache::GetInstance();
    return cache.AddImage(*pImage, FileUtils::GetInstance().FullPathForFilename(strPath), cache.GetFileContentScale());
}
