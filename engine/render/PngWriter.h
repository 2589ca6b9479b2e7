#pragma once
// PNG encoding of RGBA8 pixels, top row first (screenshots, tests, tools).

#include <cstdint>
#include <string>
#include <vector>

class PngWriter
{
public:
    // False (and vecOut empty) on bad dimensions or an encoder failure.
    static bool Encode(const uint8_t* pRgba, int nWidth, int nHeight, std::vector<uint8_t>& vecOut);
    // Encodes and writes strFullPath through FileUtils (atomic replace). One log line naming the file on failure.
    static bool WriteFile(const std::string& strFullPath, const uint8_t* pRgba, int nWidth, int nHeight);
};
