#pragma once
// The tray colours piece i (codes in byte order) with picture i mod 10, so a level of eleven or twelve pieces has
// one or two pairs of pieces of one colour. Where such a pair touches in the solution the finished board shows one
// blob where two pieces meet; the generator renames the codes so that it never does. Shapes, board and solution
// stay as they are: only which piece carries which code changes.

#include "game/model/tools/ToolText.h"

#include <string>
#include <utility>
#include <vector>

namespace TrayColours
{
// Pictures the tray cycles through.
constexpr int kPictures = 10;

// The pairs of codes that share a picture and have cells side by side in the solution.
std::vector<std::pair<std::string, std::string>> TouchingTwins(const LevelMap& vecMap);

// Renames the codes among themselves so that no pair of one picture touches, with the tray still laying out with
// a margin of at least nMinMargin. Leaves the map as it is when it already passes; false (map unchanged) when no
// renaming does.
bool SeparateTwins(LevelMap& vecMap, int nMinMargin);
} // namespace TrayColours
