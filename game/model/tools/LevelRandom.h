#pragma once
// The level generator's own random numbers: SplitMix64 with plain integer arithmetic, so a seed gives the same
// levels with every compiler and standard library (the standard distributions are free to differ).

#include <cstdint>

class LevelRandom
{
public:
    explicit LevelRandom(uint64_t nSeed) : m_nState(nSeed) {}

    // Mixes any number of values into one seed.
    static uint64_t Mix(uint64_t nA, uint64_t nB)
    {
        uint64_t n = nA ^ (nB + 0x9e3779b97f4a7c15ull + (nA << 6) + (nA >> 2));
        return Finish(n);
    }

    uint64_t Next()
    {
        m_nState += 0x9e3779b97f4a7c15ull;
        return Finish(m_nState);
    }

    // Uniform in [nLow, nHigh] (inclusive); nHigh < nLow gives nLow.
    int Range(int nLow, int nHigh)
    {
        if (nHigh <= nLow) return nLow;
        const uint64_t nSpan = static_cast<uint64_t>(static_cast<int64_t>(nHigh) - nLow + 1);
        // The modulo bias is below 2^-40 for the small spans used here.
        return nLow + static_cast<int>(Next() % nSpan);
    }

    // Uniform in [0, 1).
    double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }

private:
    static uint64_t Finish(uint64_t n)
    {
        n = (n ^ (n >> 30)) * 0xbf58476d1ce4e5b9ull;
        n = (n ^ (n >> 27)) * 0x94d049bb133111ebull;
        return n ^ (n >> 31);
    }

    uint64_t m_nState;
};
