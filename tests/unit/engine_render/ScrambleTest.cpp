/*
 * Scrambles generated buffers of several lengths in place, compares each byte with an expectation
 * worked out from an untouched copy, then scrambles again to get the original back.
 */
#include "engine/render/Scramble.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// 7 is odd, so values repeat only after 256 bytes and neighbours always differ: 3, 10, 17.
std::vector<uint8_t> Ramp(size_t n)
{
    std::vector<uint8_t> vec(n);
    for (size_t i = 0; i < n; ++i)
        vec[i] = static_cast<uint8_t>(i * 7 + 3);
    return vec;
}
} // namespace

// A file shorter than the extent is complemented over its whole length; from the extent on nothing changes.
TEST(Scramble, ComplementsEvenOffsetsBelowTheExtentOnly)
{
    // Size 0 may pass a null pointer with length 0.
    const size_t kSizes[] = {0, 1, 2, 7, kScrambleExtent - 1, kScrambleExtent, kScrambleExtent + 1,
                             kScrambleExtent * 3 + 5};
    for (size_t nSize : kSizes)
    {
        SCOPED_TRACE(nSize);
        const std::vector<uint8_t> vecOriginal = Ramp(nSize);
        std::vector<uint8_t> vec = vecOriginal;
        ScrambleBytes(vec.data(), vec.size());
        for (size_t i = 0; i < nSize; ++i)
        {
            const bool bFlipped = i % 2 == 0 && i < kScrambleExtent;
            // ~ works on int, so the cast brings 3 back from -4 to 252.
            const uint8_t nExpected = bFlipped ? static_cast<uint8_t>(~vecOriginal[i]) : vecOriginal[i];
            ASSERT_EQ(vec[i], nExpected) << "offset " << i;
        }
        ScrambleBytes(vec.data(), vec.size());
        EXPECT_EQ(vec, vecOriginal) << "scrambling twice restores the bytes";
    }
}
