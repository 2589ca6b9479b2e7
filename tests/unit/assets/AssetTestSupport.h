#pragma once
// The asset root this build produced (<build>/res), looked at the way the game looks at it: files found through
// FileUtils with the search path "res", and every preloaded picture in the texture cache, unscrambled, under its
// full path (as the loading scene leaves it).

#include <cstdint>
#include <string>
#include <vector>

namespace AssetTestSupport
{
// <build>/res/ (with the trailing slash).
std::string AssetRoot();
// Where the built file of a game name lies: <build>/res/res/NAME.
std::string BuiltPath(const std::string& strName);
// Sets up FileUtils once per process.
void UseBuiltAssets();
// UseBuiltAssets, then reads, unscrambles and caches every picture the loading scene preloads (once per
// process). Returns the names that could not be loaded that way.
std::vector<std::string> PreloadPictures();
// The whole file, or empty.
std::vector<uint8_t> ReadFile(const std::string& strFullPath);
} // namespace AssetTestSupport
