// Particle files from untrusted bytes: the reader must refuse or accept, never crash, and whatever it accepts must
// simulate without faults.

#include "engine/core/Log.h"
#include "engine/fx/ParticleConfig.h"
#include "engine/fx/ParticleEmitter.h"

#include <cstddef>
#include <cstdint>
#include <random>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Log::SetSink([](eLogLevel, const std::string&, const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    std::optional<ParticleConfig> config = ParticleConfig::FromPlist(pData, nSize, "fuzz.plist");
    if (!config)
        return 0;
    std::mt19937 rng(1);
    ParticleEmitter emitter(*config);
    for (int i = 0; i < 8; ++i)
        emitter.Update(i < 4 ? 1.0f / 60.0f : 0.5f, rng, Vec2(3.0f, 4.0f));
    return 0;
}
