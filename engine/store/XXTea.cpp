/*
 * Encrypts and decrypts byte buffers with a block cipher that treats the whole buffer as one array
 * of 32-bit words. Encrypt packs the bytes into words, appends the byte length and runs
 * EncryptWords; Decrypt runs DecryptWords and checks the length before it unpacks a byte. Both
 * directions share MakeKey, Mix and the byte order of ReadWord, so a change to one of these makes
 * existing buffers unreadable.
 */
#include "engine/store/XXTea.h"

#include <cstddef>

namespace
{
constexpr uint32_t kDelta = 0x9e3779b9u;

uint32_t Mix(uint32_t y, uint32_t z, uint32_t nSum, std::size_t p, uint32_t e, const uint32_t (&aKey)[4])
{
    // p & 3 and e both lie in 0..3, so their XOR stays a valid index into the four key words.
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((nSum ^ y) + (aKey[(p & 3) ^ e] ^ z));
}

uint32_t ReadWord(const std::vector<uint8_t>& vec, std::size_t nOffset)
{
    uint32_t n = 0;
    // Bytes past the end count as zero: if only 01 02 are left, the word is 0x00000201.
    for (std::size_t i = 0; i < 4; ++i)
        if (nOffset + i < vec.size()) n |= static_cast<uint32_t>(vec[nOffset + i]) << (8 * i);
    return n;
}

void AppendWord(std::vector<uint8_t>& vec, uint32_t n)
{
    for (int i = 0; i < 4; ++i)
        vec.push_back(static_cast<uint8_t>(n >> (8 * i)));
}
} // namespace

void XXTea::MakeKey(const std::vector<uint8_t>& vecKey, uint32_t (&aKey)[4])
{
    std::vector<uint8_t> vecPadded(16, 0);
    for (std::size_t i = 0; i < vecKey.size() && i < 16; ++i)
        vecPadded[i] = vecKey[i];
    for (std::size_t i = 0; i < 4; ++i)
        aKey[i] = ReadWord(vecPadded, i * 4);
}

void XXTea::EncryptWords(std::vector<uint32_t>& v, const uint32_t (&aKey)[4])
{
    const std::size_t n = v.size();
    if (n < 2) return;
    // Short arrays get more rounds: 2 words give 6 + 26 = 32, 53 or more give 6.
    uint32_t nRounds = 6 + static_cast<uint32_t>(52 / n);
    uint32_t nSum = 0;
    uint32_t z = v[n - 1];
    while (nRounds-- > 0)
    {
        nSum += kDelta;
        const uint32_t e = (nSum >> 2) & 3;
        std::size_t p = 0;
        for (; p < n - 1; ++p)
        {
            const uint32_t y = v[p + 1];
            z = v[p] += Mix(y, z, nSum, p, e, aKey);
        }
        const uint32_t y = v[0];
        // p is n - 1 here, and the last word's right neighbour wraps round to v[0], already
        // changed in this round.
        z = v[n - 1] += Mix(y, z, nSum, p, e, aKey);
    }
}

void XXTea::DecryptWords(std::vector<uint32_t>& v, const uint32_t (&aKey)[4])
{
    const std::size_t n = v.size();
    if (n < 2) return;
    uint32_t nRounds = 6 + static_cast<uint32_t>(52 / n);
    // Starts at the sum encryption ended on, modulo 2^32, and walks rounds and words backwards, so
    // Mix sees the same inputs as before.
    uint32_t nSum = nRounds * kDelta;
    uint32_t y = v[0];
    while (nRounds-- > 0)
    {
        const uint32_t e = (nSum >> 2) & 3;
        std::size_t p = n - 1;
        for (; p > 0; --p)
        {
            const uint32_t z = v[p - 1];
            y = v[p] -= Mix(y, z, nSum, p, e, aKey);
        }
        const uint32_t z = v[n - 1];
        y = v[0] -= Mix(y, z, nSum, p, e, aKey);
        nSum -= kDelta;
    }
}

std::vector<uint8_t> XXTea::Encrypt(const std::vector<uint8_t>& vecPlain, const std::vector<uint8_t>& vecKey)
{
    uint32_t aKey[4];
    MakeKey(vecKey, aKey);
    std::size_t nDataWords = (vecPlain.size() + 3) / 4;
    // Empty input still takes one word: with the length word that makes two, the least the cipher
    // works on.
    if (nDataWords == 0) nDataWords = 1;
    std::vector<uint32_t> vecWords;
    vecWords.reserve(nDataWords + 1);
    for (std::size_t i = 0; i < nDataWords; ++i)
        vecWords.push_back(ReadWord(vecPlain, i * 4));
    vecWords.push_back(static_cast<uint32_t>(vecPlain.size()));
    EncryptWords(vecWords, aKey);

    std::vector<uint8_t> vecOut;
    vecOut.reserve(vecWords.size() * 4);
    for (uint32_t n : vecWords)
        AppendWord(vecOut, n);
    return vecOut;
}

bool XXTea::Decrypt(const std::vector<uint8_t>& vecCipher, const std::vector<uint8_t>& vecKey,
                    std::vector<uint8_t>& vecPlain)
{
    // vecPlain must not be the same vector as vecCipher or vecKey, as it is emptied before they
    // are read.
    vecPlain.clear();
    if (vecCipher.size() % 4 != 0 || vecCipher.size() < 8) return false;
    uint32_t aKey[4];
    MakeKey(vecKey, aKey);
    std::vector<uint32_t> vecWords;
    vecWords.reserve(vecCipher.size() / 4);
    for (std::size_t i = 0; i < vecCipher.size(); i += 4)
        vecWords.push_back(ReadWord(vecCipher, i));
    DecryptWords(vecWords, aKey);

    const std::size_t nDataWords = vecWords.size() - 1;
    const std::size_t nLength = vecWords.back();
    std::size_t nNeeded = (nLength + 3) / 4;
    if (nNeeded == 0) nNeeded = 1;
    // 12 cipher bytes hold 2 data words, so only lengths 5 to 8 pass. This also keeps the loop
    // below inside vecWords.
    if (nNeeded != nDataWords) return false;
    vecPlain.reserve(nLength);
    for (std::size_t i = 0; i < nLength; ++i)
        vecPlain.push_back(static_cast<uint8_t>(vecWords[i / 4] >> (8 * (i % 4))));
    return true;
}
