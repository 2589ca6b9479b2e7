#pragma once
// The one shared pseudo-random generator of the process: a std::mt19937, seeded once from std::random_device when
// it is first used, unless Seed() came first (the host's --seed). Every random draw of the game goes through it,
// so a seeded run draws the same sequence every time. Main thread only.

#include <cstdint>
#include <random>

class Random
{
public:
    static std::mt19937& GetEngine();

    // Restarts the sequence from nSeed. Meant for before first use; calling it later also works (tests do).
    static void Seed(uint32_t nSeed);

    // Uniform in [nLo, nHi], both included. Bounds given the wrong way round are swapped.
    static int Int(int nLo, int nHi);
    // Uniform in [fLo, fHi). Equal bounds give that value; bounds the wrong way round are swapped.
    static float Float(float fLo, float fHi);
};
