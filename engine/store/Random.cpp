/*
 * Turns raw mt19937 outputs into uniform integers and floats. Int and Float pass the shared engine
 * to IntFrom and FloatFrom, which do the arithmetic and advance the engine they are given. Seed
 * and GetEngine share bSeeded, so device seeding never replaces a chosen seed.
 */
#include "engine/store/Random.h"

#include <utility>

namespace
{
struct SharedEngine
{
    std::mt19937 engine;
    bool bSeeded = false;
};

SharedEngine& Shared()
{
    static SharedEngine s_shared;
    return s_shared;
}
} // namespace

std::mt19937& Random::GetEngine()
{
    SharedEngine& shared = Shared();
    if (!shared.bSeeded)
    {
        std::random_device device;
        shared.engine.seed(device());
        shared.bSeeded = true;
    }
    return shared.engine;
}

void Random::Seed(uint32_t nSeed)
{
    SharedEngine& shared = Shared();
    shared.engine.seed(nSeed);
    shared.bSeeded = true;
}

int Random::Int(int nLo, int nHi)
{
    return IntFrom(GetEngine(), nLo, nHi);
}

float Random::Float(float fLo, float fHi)
{
    return FloatFrom(GetEngine(), fLo, fHi);
}

int Random::IntFrom(std::mt19937& engine, int nLo, int nHi)
{
    if (nHi < nLo) std::swap(nLo, nHi);
    // Widened first, since nHi - nLo can overflow int; INT_MIN to INT_MAX gives 2^32, which skips
    // the rejection below.
    const uint64_t nRange = static_cast<uint64_t>(static_cast<int64_t>(nHi) - static_cast<int64_t>(nLo)) + 1u;
    constexpr uint64_t kOutputs = uint64_t{1} << 32;
    uint64_t nDraw = static_cast<uint32_t>(engine());
    if (nRange < kOutputs)
    {
        // The largest multiple of the range below 2^32: outputs at or above it are drawn again.
        const uint64_t nLimit = kOutputs - kOutputs % nRange;
        // For a range of 6, 2^32 % 6 is 4, so the top four outputs are redrawn.
        while (nDraw >= nLimit)
            nDraw = static_cast<uint32_t>(engine());
        nDraw %= nRange;
    }
    return static_cast<int>(static_cast<int64_t>(nLo) + static_cast<int64_t>(nDraw));
}

float Random::FloatFrom(std::mt19937& engine, float fLo, float fHi)
{
    if (fHi < fLo) std::swap(fLo, fHi);
    // Equal bounds consume no output, unlike in IntFrom, which still draws one.
    if (fHi == fLo) return fLo;
    // A float holds 24 bits exactly, so the largest fraction, 16777215/16777216, stays below 1.
    const float fUnit = static_cast<float>(static_cast<uint32_t>(engine()) >> 8) * (1.0f / 16777216.0f);
    const float f = fLo + (fHi - fLo) * fUnit;
    // Rounding can land on the upper bound of a wide interval; keep it half-open.
    return f < fHi ? f : fLo;
}
