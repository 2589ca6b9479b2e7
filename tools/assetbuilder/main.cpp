// pentavo-assets: turns rendered pictures into the files the game ships, and shows what was built.
//
//   pentavo-assets pack IN.png OUT [--scramble] [--quality N]
//       OUT ending in ".jpg" gets a JPEG of the picture (quality N, default 90), anything else the PNG as it is;
//       --scramble then scrambles it the way the game's loaders unscramble it.
//   pentavo-assets sheet OUT.png [--res DIR] [--font FILE.ttf]
//       A contact sheet of every picture below DIR/res (default: this build's asset root), unscrambled, with its
//       name.
//
// Exit status: 0 done, 1 bad command line, 2 a file could not be read, decoded or written.

#include "tools/assetbuilder/ContactSheet.h"
#include "tools/assetbuilder/PictureFile.h"
#include "tools/assetbuilder/PictureLists.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifndef PENTAVO_DEFAULT_RES_DIR
#define PENTAVO_DEFAULT_RES_DIR "res"
#endif

namespace
{
constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

int Usage()
{
    std::fputs("usage: pentavo-assets pack IN.png OUT [--scramble] [--quality N]\n"
               "       pentavo-assets webp IN OUT\n"
               "       pentavo-assets loading-pictures\n"
               "       pentavo-assets sheet OUT.png [--res DIR] [--font FILE.ttf]\n",
               stderr);
    return 1;
}

bool EndsWith(const std::string& str, const std::string& strEnd)
{
    return str.size() >= strEnd.size() && str.compare(str.size() - strEnd.size(), strEnd.size(), strEnd) == 0;
}

int Pack(const std::vector<std::string>& vecArgs)
{
    if (vecArgs.size() < 2) return Usage();
    bool bScramble = false;
    int nQuality = 90;
    for (size_t i = 2; i < vecArgs.size(); ++i)
    {
        if (vecArgs[i] == "--scramble")
            bScramble = true;
        else if (vecArgs[i] == "--quality" && i + 1 < vecArgs.size())
        {
            nQuality = std::atoi(vecArgs[++i].c_str());
            if (nQuality < 1 || nQuality > 100) return Usage();
        }
        else
            return Usage();
    }
    std::string strError;
    std::vector<uint8_t> vecPng;
    std::vector<uint8_t> vecOut;
    if (!PictureFile::ReadBytes(vecArgs[0], vecPng, strError) ||
        !PictureFile::Pack(vecPng, EndsWith(vecArgs[1], ".jpg"), bScramble, nQuality, vecOut, strError) ||
        !PictureFile::WriteBytes(vecArgs[1], vecOut, strError))
    {
        std::fprintf(stderr, "pentavo-assets: %s: %s\n", vecArgs[0].c_str(), strError.c_str());
        return 2;
    }
    return 0;
}

// A shipped picture as the web page serves it: lossless WebP under the same name when that is smaller.
int Webp(const std::vector<std::string>& vecArgs)
{
    if (vecArgs.size() != 2) return Usage();
    std::string strError;
    std::vector<uint8_t> vecIn;
    std::vector<uint8_t> vecOut;
    bool bChanged = false;
    if (!PictureFile::ReadBytes(vecArgs[0], vecIn, strError) ||
        !PictureFile::ToWebp(vecIn, vecOut, bChanged, strError) ||
        !PictureFile::WriteBytes(vecArgs[1], vecOut, strError))
    {
        std::fprintf(stderr, "pentavo-assets: %s: %s\n", vecArgs[0].c_str(), strError.c_str());
        return 2;
    }
    return 0;
}

// The loading screen's own pictures, one a line: the web page fetches them with the files the launch reads.
int LoadingPictures()
{
    for (std::string_view name : PictureLists::kLoadingPictures)
        std::printf("%.*s\n", static_cast<int>(name.size()), name.data());
    return 0;
}

int Sheet(const std::vector<std::string>& vecArgs)
{
    if (vecArgs.empty()) return Usage();
    std::string strRes = PENTAVO_DEFAULT_RES_DIR;
    std::string strFont = kDefaultFont;
    for (size_t i = 1; i < vecArgs.size(); ++i)
    {
        if (vecArgs[i] == "--res" && i + 1 < vecArgs.size())
            strRes = vecArgs[++i];
        else if (vecArgs[i] == "--font" && i + 1 < vecArgs.size())
            strFont = vecArgs[++i];
        else
            return Usage();
    }
    std::string strError;
    if (!ContactSheet::Write(strRes, strFont, vecArgs[0], strError))
    {
        std::fprintf(stderr, "pentavo-assets: %s\n", strError.c_str());
        return 2;
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return Usage();
    const std::string strCommand = argv[1];
    const std::vector<std::string> vecArgs(argv + 2, argv + argc);
    if (strCommand == "pack") return Pack(vecArgs);
    if (strCommand == "webp") return Webp(vecArgs);
    if (strCommand == "loading-pictures" && vecArgs.empty()) return LoadingPictures();
    if (strCommand == "sheet") return Sheet(vecArgs);
    return Usage();
}
