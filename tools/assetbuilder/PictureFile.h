#pragma once
// Picture files as the game ships them: rendered PNGs turned into JPEG where the name ends in ".jpg", then
// scrambled with the loaders' one rule (engine/render/Scramble.h), and read back the same way.

#include "engine/render/Image.h"

#include <cstdint>
#include <string>
#include <vector>

class PictureFile
{
public:
    // The whole file; false (and a message in strError) when it cannot be read.
    static bool ReadBytes(const std::string& strPath, std::vector<uint8_t>& vecOut, std::string& strError);
    // Writes through a temporary file and a rename, so an interrupted build never leaves half a picture.
    static bool WriteBytes(const std::string& strPath, const std::vector<uint8_t>& vecData, std::string& strError);

    // Baseline JPEG of the picture at the given quality (1..100). Transparent pixels are laid over black: a
    // JPEG has no alpha, and the pictures that ship as JPEG are opaque backgrounds.
    static bool EncodeJpeg(const Image& image, int nQuality, std::vector<uint8_t>& vecOut, std::string& strError);

    // Turns a rendered PNG (vecPng) into the shipped bytes: JPEG when bJpeg, then scrambled when bScramble.
    static bool Pack(const std::vector<uint8_t>& vecPng, bool bJpeg, bool bScramble, int nQuality,
                     std::vector<uint8_t>& vecOut, std::string& strError);

    // Shipped bytes as lossless WebP, scrambled as they were, when that is smaller and decodes to exactly the same
    // pixels (the colour under transparent pixels included); otherwise (a JPEG among them) the bytes as they are.
    // bChanged tells which.
    // The page downloads every picture before the menu, and WebP's lossless mode needs about a third less than PNG.
    static bool ToWebp(const std::vector<uint8_t>& vecData, std::vector<uint8_t>& vecOut, bool& bChanged,
                       std::string& strError);

    // Decodes shipped bytes: as they are, or else unscrambled. bScrambled tells which one worked. A scrambled
    // PNG or JPEG never decodes as it is, because scrambling breaks its signature.
    static bool Decode(const std::vector<uint8_t>& vecData, Image& image, bool& bScrambled, std::string& strError);
};
