#pragma once
// Turns the bytes of a .csb layout file into LayoutFileData. Every buffer goes through the FlatBuffers verifier
// first (identifier "PTVL", offsets, sizes, nesting depth, table count), so a truncated, corrupt or foreign file
// is refused before anything reads it; numbers that would make no sense on screen (not finite, absurdly large)
// are refused as well.

#include "engine/ui/LayoutData.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace LayoutReader
{
// Nesting deeper than this is refused (a layout is a handful of levels deep).
constexpr int kMaxDepth = 32;
// More nodes than this in one file are refused.
constexpr int kMaxNodes = 20000;

// False with one log line naming strName and what was wrong; out is then unspecified.
bool Read(const uint8_t* pData, std::size_t nSize, const std::string& strName, LayoutFileData& out);
} // namespace LayoutReader
