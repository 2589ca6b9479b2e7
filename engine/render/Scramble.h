#pragma once
// Picture files are stored scrambled: every byte at an even offset below kScrambleExtent is complemented.
// The asset builder and every loading path share this one rule and this one extent; it is its own inverse.

#include <cstddef>
#include <cstdint>

constexpr std::size_t kScrambleExtent = 1024;

inline void ScrambleBytes(uint8_t* pData, std::size_t nSize)
{
    const std::size_t nEnd = nSize < kScrambleExtent ? nSize : kScrambleExtent;
    for (std::size_t i = 0; i < nEnd; i += 2)
        pData[i] = static_cast<uint8_t>(~pData[i]);
}
