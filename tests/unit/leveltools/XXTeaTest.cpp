/*
 * Checks the XXTEA code at two levels: the block cipher on 32-bit words, changed in place, and the
 * byte-buffer calls built for data of any length. The buffer tests fix the ciphertext size, the
 * treatment of short and long keys, and the refusal of input that cannot be decrypted.
 */
#include "engine/store/XXTea.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::vector<uint8_t> Bytes(const std::string& str)
{
    return std::vector<uint8_t>(str.begin(), str.end());
}
} // namespace

TEST(XXTea, BlockCipherMatchesThePublishedZeroVector)
{
    // The widely published XXTEA vector: an all-zero key and two zero words.
    const uint32_t aKey[4] = {0, 0, 0, 0};
    std::vector<uint32_t> vecWords = {0, 0};
    XXTea::EncryptWords(vecWords, aKey);
    EXPECT_EQ(vecWords, (std::vector<uint32_t>{0x053704abu, 0x575d8c80u}));
    XXTea::DecryptWords(vecWords, aKey);
    EXPECT_EQ(vecWords, (std::vector<uint32_t>{0, 0}));
}

TEST(XXTea, RoundTripsEveryLengthAndRecordsIt)
{
    const std::vector<uint8_t> vecKey = Bytes("Pk9-x2q");
    for (std::size_t n = 0; n <= 41; ++n)
    {
        std::vector<uint8_t> vecPlain(n);
        // The cast wraps at 256, so byte 7 is 270 - 256 = 14; no two bytes of a buffer are equal,
        // which makes a swapped or lost byte show.
        for (std::size_t i = 0; i < n; ++i)
            vecPlain[i] = static_cast<uint8_t>(i * 37 + 11);
        const std::vector<uint8_t> vecCipher = XXTea::Encrypt(vecPlain, vecKey);
        // The data is rounded up to whole words, at least one, and one word is added: 0 bytes give
        // 8, 5 bytes give 12 and 41 bytes give 48.
        EXPECT_EQ(vecCipher.size(), 4 * (std::max<std::size_t>(1, (n + 3) / 4) + 1)) << n;
        std::vector<uint8_t> vecBack;
        ASSERT_TRUE(XXTea::Decrypt(vecCipher, vecKey, vecBack)) << n;
        EXPECT_EQ(vecBack, vecPlain) << n;
    }
}

TEST(XXTea, ShortKeysArePaddedWithZeroBytes)
{
    const std::vector<uint8_t> vecPlain = Bytes("{\"block_ct\":[]}");
    std::vector<uint8_t> vecPadded = Bytes("abcdefg");
    vecPadded.resize(16, 0);
    EXPECT_EQ(XXTea::Encrypt(vecPlain, Bytes("abcdefg")), XXTea::Encrypt(vecPlain, vecPadded));
    // Keys that differ only in their last byte must give different ciphertexts, so no key byte is
    // dropped before the padding.
    EXPECT_NE(XXTea::Encrypt(vecPlain, Bytes("abcdefg")), XXTea::Encrypt(vecPlain, Bytes("abcdefh")));
    // Only the first 16 bytes of a longer key count.
    EXPECT_EQ(XXTea::Encrypt(vecPlain, Bytes("0123456789abcdefXYZ")),
              XXTea::Encrypt(vecPlain, Bytes("0123456789abcdef")));
}

TEST(XXTea, RefusesDamagedBuffersAndWrongKeys)
{
    const std::vector<uint8_t> vecKey = Bytes("key-one");
    const std::vector<uint8_t> vecCipher = XXTea::Encrypt(Bytes("a level catalogue of some length"), vecKey);
    // Filled beforehand, so the emptiness check below proves that a failed call clears the output.
    std::vector<uint8_t> vecOut = {1, 2, 3};
    EXPECT_FALSE(XXTea::Decrypt(std::vector<uint8_t>(vecCipher.begin(), vecCipher.end() - 1), vecKey, vecOut));
    EXPECT_TRUE(vecOut.empty());
    // Cutting a whole word leaves a multiple of 4 bytes, so a check of the size alone would not
    // catch this one.
    EXPECT_FALSE(XXTea::Decrypt(std::vector<uint8_t>(vecCipher.begin(), vecCipher.end() - 4), vecKey, vecOut));
    // One word is less than the smallest ciphertext, which is 8 bytes.
    EXPECT_FALSE(XXTea::Decrypt({1, 2, 3, 4}, vecKey, vecOut));
    EXPECT_FALSE(XXTea::Decrypt({}, vecKey, vecOut));
    EXPECT_FALSE(XXTea::Decrypt(vecCipher, Bytes("key-two"), vecOut));
}
