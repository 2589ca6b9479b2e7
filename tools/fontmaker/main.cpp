// pentavo-fontmaker: bakes a TrueType font into an AngelCode BMFont text file and its page picture.
//
//   pentavo-fontmaker --font DejaVuSans-Bold.ttf --size 48 --out res/fonts/score.fnt [--chars "0123456789*/"]
//                     [--chars-file FILE] [--outline PX] [--outline-color RRGGBB] [--color RRGGBB] [--shadow PX]
//                     [--spacing PX] [--scale PIXELS_PER_UNIT]
//
// With --scale, size, outline and shadow are design units and the page is baked at that many pixels per unit
// (the .fnt then names page pixels, as the format wants; the game divides by the page's density).
// Writes OUT (.fnt) and the page beside it (same name, .png). Without --chars/--chars-file the printable ASCII
// range is baked. Exit status 0 on success, 1 on bad arguments or a font/page problem.

#include "FontBaker.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
void PrintUsage()
{
    std::fputs("usage: pentavo-fontmaker --font FILE.ttf --size PX --out NAME.fnt [--chars TEXT] [--chars-file FILE]\n"
               "                         [--outline PX] [--outline-color RRGGBB] [--color RRGGBB] [--shadow PX]\n"
               "                         [--spacing PX] [--scale PIXELS_PER_UNIT]\n",
               stderr);
}

bool ParseRgb(const std::string& str, uint32_t& nOut)
{
    std::string s = str;
    if (!s.empty() && s[0] == '#') s.erase(0, 1);
    if (s.size() != 6 || s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
    nOut = static_cast<uint32_t>(std::strtoul(s.c_str(), nullptr, 16));
    return true;
}

bool ParseInt(const std::string& str, int nMin, int nMax, int& nOut)
{
    char* pEnd = nullptr;
    const long n = std::strtol(str.c_str(), &pEnd, 10);
    if (str.empty() || *pEnd != '\0' || n < nMin || n > nMax) return false;
    nOut = static_cast<int>(n);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    FontBakeOptions options;
    std::string strOut;
    std::string strChars;
    bool bHaveChars = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string strArg = argv[i];
        if (strArg == "--help" || strArg == "-h")
        {
            PrintUsage();
            return 0;
        }
        if (i + 1 >= argc)
        {
            std::fprintf(stderr, "pentavo-fontmaker: %s needs a value\n", strArg.c_str());
            PrintUsage();
            return 1;
        }
        const std::string strValue = argv[++i];
        bool bOk = true;
        if (strArg == "--font")
            options.strFontFile = strValue;
        else if (strArg == "--size")
            bOk = ParseInt(strValue, 4, 512, options.nPixelSize);
        else if (strArg == "--out")
            strOut = strValue;
        else if (strArg == "--chars")
        {
            strChars += strValue;
            bHaveChars = true;
        }
        else if (strArg == "--chars-file")
        {
            std::ifstream in(strValue, std::ios::binary);
            if (!in)
            {
                std::fprintf(stderr, "pentavo-fontmaker: cannot read %s\n", strValue.c_str());
                return 1;
            }
            std::stringstream ss;
            ss << in.rdbuf();
            strChars += ss.str();
            bHaveChars = true;
        }
        else if (strArg == "--outline")
            bOk = ParseInt(strValue, 0, 32, options.nOutline);
        else if (strArg == "--shadow")
            bOk = ParseInt(strValue, 0, 32, options.nShadow);
        else if (strArg == "--scale")
        {
            char* pEnd = nullptr;
            options.fScale = std::strtof(strValue.c_str(), &pEnd);
            bOk = !strValue.empty() && *pEnd == '\0' && options.fScale >= 0.25f && options.fScale <= 8.0f;
        }
        else if (strArg == "--spacing")
            bOk = ParseInt(strValue, 0, 32, options.nSpacing);
        else if (strArg == "--outline-color")
            bOk = ParseRgb(strValue, options.nOutlineRgb);
        else if (strArg == "--color")
            bOk = ParseRgb(strValue, options.nFillRgb);
        else
        {
            std::fprintf(stderr, "pentavo-fontmaker: unknown option %s\n", strArg.c_str());
            PrintUsage();
            return 1;
        }
        if (!bOk)
        {
            std::fprintf(stderr, "pentavo-fontmaker: bad value for %s: %s\n", strArg.c_str(), strValue.c_str());
            return 1;
        }
    }
    if (options.strFontFile.empty() || strOut.empty())
    {
        PrintUsage();
        return 1;
    }
    if (bHaveChars)
    {
        for (uint32_t n : FontBaker::DecodeUtf8(strChars))
            if (n >= 0x20 && n != 0x7F) // control characters (newlines of a chars file) are not glyphs
                options.vecChars.push_back(n);
    }
    else
    {
        for (uint32_t n = 0x20; n < 0x7F; ++n)
            options.vecChars.push_back(n);
    }

    FontBaker baker;
    if (!baker.Bake(options))
    {
        std::fprintf(stderr, "pentavo-fontmaker: %s\n", baker.GetError().c_str());
        return 1;
    }
    if (!baker.Write(strOut)) return 1;
    return 0;
}
