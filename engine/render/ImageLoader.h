#pragma once
// Reading a picture file into an Image: resolve the path through FileUtils, read the bytes, optionally unscramble
// them (ScrambleBytes, the rule every stored picture of the preload list follows), decode.
//
// Both functions are safe on any thread: the texture loader's worker uses Read, the game's synchronous picture
// loading uses LoadScrambled.

#include "engine/render/Image.h"

#include <memory>
#include <string>

class ImageLoader
{
public:
    struct Result
    {
        std::unique_ptr<Image> pImage; // null on failure
        std::string strFullPath;       // "" when the file was not found
        std::string strError;          // why it failed, empty on success
    };

    // No logging: the caller decides when (and on which thread) to report a failure.
    static Result Read(const std::string& strPath, bool bUnscramble);

    // Read + unscramble + decode. A missing or undecodable file gives one log line naming it and nullptr.
    static std::unique_ptr<Image> LoadScrambled(const std::string& strPath);
    // The same without unscrambling (plain picture files).
    static std::unique_ptr<Image> LoadPlain(const std::string& strPath);

    // Decodes bytes already in memory; bUnscramble applies ScrambleBytes in place first.
    static Result DecodeBytes(std::vector<uint8_t> vecBytes, bool bUnscramble);
};
