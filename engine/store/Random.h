#pragma once
// The one shared pseudo-random generator of the process: a std::mt19937, seeded once from std::random_device when
// it is first used, unless Seed() came first (the host's --seed). Every random draw of the game goes through it,
// so a seeded run draws the same sequence every time. Main thread only.
//
// The uniform draws are our own, not the standard library's distributions: those are left to each library to
// define (libc++, which the web build and the phone use, draws differently from libstdc++ from the same
// mt19937), and a seed must mean the same game on every platform. mt19937 itself is fully specified.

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

    // The same draws from another generator (a copy of the shared one, a particle system's).
    // Int: rejection sampling on whole 32-bit outputs, so every value of the range is equally likely; one
    // output per draw unless it falls in the short top slice that would favour low values.
    static int IntFrom(std::mt19937& engine, int nLo, int nHi);
    // Float: the top 24 bits of one output as a fraction in [0, 1), scaled onto the interval.
    static float FloatFrom(std::mt19937& engine, float fLo, float fHi);
};
