/*
 * Turns a scrambled picture file into an image or a cached texture; the texture route goes through
 * the image route and hands the decoded pixels to the cache.
 */
#include "game/platform/ImageDecode.h"

#include "engine/render/ImageLoader.h"
#include "engine/render/TextureCache.h"
#include "engine/store/FileUtils.h"

std::unique_ptr<Image> of_get_image_decode(const std::string& strPath)
{
    return ImageLoader::LoadScrambled(strPath);
}

Texture* of_get_texture_decode(const std::string& strPath)
{
    std::unique_ptr<Image> pImage = of_get_image_decode(strPath);
    if (!pImage)
        return nullptr;
    TextureCache& cache = TextureCache::GetInstance();
    return cache.AddImage(*pImage, FileUtils::GetInstance().FullPathForFilename(strPath), cache.GetFileContentScale());
}
