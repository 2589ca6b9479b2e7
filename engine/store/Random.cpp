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
    if (nHi < nLo) std::swap(nLo, nHi);
    std::uniform_int_distribution<int> dist(nLo, nHi);
    return dist(GetEngine());
}

float Random::Float(float fLo, float fHi)
{
    if (fHi < fLo) std::swap(fLo, fHi);
    if (fHi == fLo) return fLo;
    std::uniform_real_distribution<float> dist(fLo, fHi);
    const float f = dist(GetEngine());
    // uniform_real_distribution<float> may round up to the upper bound; keep the interval half-open.
    return f < fHi ? f : fLo;
}
