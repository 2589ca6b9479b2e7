#pragma once
// XXTEA (corrected block TEA) for the level tools' encrypted JSON files.
// The key is any byte string: its first 16 bytes are used, a shorter key is padded with zero bytes to 128 bits.
// An encrypted buffer records the length of its plain text: the plain bytes are packed little-endian into 32-bit
// words (the last word zero-padded, at least one word), one more word holding the byte length is appended, and
// the whole word array is enciphered. Decrypt checks that recorded length, so a truncated buffer, a buffer of the
// wrong size or a wrong key is refused instead of yielding garbage of the wrong length.

#include <cstdint>
#include <vector>

class XXTea
{
public:
    // Output size: 4 * (max(1, ceil(n / 4)) + 1) bytes for n plain bytes.
    static std::vector<uint8_t> Encrypt(const std::vector<uint8_t>& vecPlain, const std::vector<uint8_t>& vecKey);

    // False (and vecPlain emptied) when the buffer is not a whole number of words, is shorter than two words, or
    // its recorded length does not fit its size (typically a wrong key or a damaged file).
    static bool Decrypt(const std::vector<uint8_t>& vecCipher, const std::vector<uint8_t>& vecKey,
                        std::vector<uint8_t>& vecPlain);

    // The raw block cipher on n >= 2 words; shorter arrays are left unchanged.
    static void EncryptWords(std::vector<uint32_t>& vecWords, const uint32_t (&aKey)[4]);
    static void DecryptWords(std::vector<uint32_t>& vecWords, const uint32_t (&aKey)[4]);

    static void MakeKey(const std::vector<uint8_t>& vecKey, uint32_t (&aKey)[4]);
};
