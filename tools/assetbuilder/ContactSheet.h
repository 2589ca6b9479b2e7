#pragma once
// A contact sheet: every picture below an asset root, unscrambled, on one PNG, each with its name, its size and
// whether it ships scrambled. For looking at the whole art set at once.

#include <string>

class ContactSheet
{
public:
    // strResRoot: the asset root (the folder holding res/); pictures are named relative to its res/ folder, as
    // the game names them. strFontFile: a TrueType font for the captions. False, with a message, on failure.
    static bool Write(const std::string& strResRoot, const std::string& strFontFile, const std::string& strOutPng,
                      std::string& strError);
};
