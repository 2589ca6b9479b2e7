#pragma once
// What the host checks before it opens a window: that the asset root holds what the game's first scenes read,
// and that a script names a file it can read. Each returns an empty string when all is well, else one line for the
// player.

#include <string>

// strRoot is the asset root (with or without a trailing '/').
std::string CheckGameAssetRoot(const std::string& strRoot);

// Reads the whole script into strText; a folder, a missing or an unreadable file is a fault.
std::string ReadScriptFile(const std::string& strPath, std::string& strText);
