// Skeleton files from untrusted bytes: the reader must refuse or accept, never crash, and every accepted skeleton
// must pose at any time of any of its animations.

#include "engine/core/Log.h"
#include "engine/fx/SkeletonData.h"
#include "engine/fx/SkeletonPose.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Log::SetSink([](eLogLevel, const std::string&, const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    std::optional<SkeletonData> data =
        SkeletonData::FromJson(reinterpret_cast<const char*>(pData), nSize, "fuzz.json");
    if (!data)
        return 0;
    auto pData2 = std::make_shared<const SkeletonData>(std::move(*data));
    SkeletonPose pose(pData2);
    for (const AnimationData& anim : pData2->m_vecAnimations)
        for (float fTime : {-1.0f, 0.0f, 0.37f, anim.m_fDuration * 0.5f, anim.m_fDuration, anim.m_fDuration + 1.0f})
        {
            pose.Evaluate(anim, fTime);
            for (std::size_t i = 0; i < pData2->m_vecSlots.size(); ++i)
                (void)pose.GetSlotAttachment(static_cast<int>(i));
        }
    return 0;
}
