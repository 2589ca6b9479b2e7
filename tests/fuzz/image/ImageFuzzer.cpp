// libFuzzer target for the picture decoder: arbitrary bytes as a PNG or JPEG file, as they are (fuzz_image_plain)
// or unscrambled first as the texture loader does with stored pictures (fuzz_image_scrambled). A decoded picture
// fits a texture and has exactly its pixels; a refused one is empty and says why.

#include "QuietEngine.h"
#include "engine/render/Image.h"
#include "engine/render/ImageLoader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#ifndef FUZZ_UNSCRAMBLE
#define FUZZ_UNSCRAMBLE 0
#endif

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    QuietEngineForFuzzing();
    // The same refusal at a smaller size: inputs that declare thousands of pixels a side would otherwise spend
    // seconds each filling a picture with grey, and the fuzzer would try a few dozen inputs a second.
    Image::SetMaxTextureSide(1024);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    ImageLoader::Result result = ImageLoader::DecodeBytes(std::vector<uint8_t>(pData, pData + nSize), FUZZ_UNSCRAMBLE);
    if (!result.pImage)
    {
        if (result.strError.empty()) __builtin_trap();
        return 0;
    }
    const Image& image = *result.pImage;
    const int nMax = Image::GetMaxTextureSide();
    if (image.GetWidth() < 1 || image.GetHeight() < 1 || image.GetWidth() > nMax || image.GetHeight() > nMax)
        __builtin_trap();
    if (image.GetPixels().size() != static_cast<size_t>(image.GetWidth()) * static_cast<size_t>(image.GetHeight()) * 4)
        __builtin_trap();
    if (!image.GetError().empty() || !result.strError.empty()) __builtin_trap();
    return 0;
}
