// Atlas files from untrusted bytes: the reader must refuse or accept, never crash, and every accepted region must
// give a quad.

#include "engine/core/Log.h"
#include "engine/fx/AtlasData.h"
#include "engine/fx/SkeletonAnimation.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Log::SetSink([](eLogLevel, const std::string&, const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    std::optional<AtlasData> atlas = AtlasData::FromText(reinterpret_cast<const char*>(pData), nSize, "fuzz.atlas");
    if (!atlas)
        return 0;
    RegionAttachmentData att;
    att.m_fWidth = 64.0f;
    att.m_fHeight = 32.0f;
    for (const AtlasRegion& region : atlas->m_vecRegions)
    {
        if (region.m_nPage < 0 || static_cast<std::size_t>(region.m_nPage) >= atlas->m_vecPages.size())
            __builtin_trap(); // every region must belong to a page that exists
        const AtlasPage& page = atlas->m_vecPages[static_cast<std::size_t>(region.m_nPage)];
        Vec2 av2Pos[4], av2UV[4];
        SkeletonAnimation::RegionQuad(att, region, Size(static_cast<float>(page.m_nWidth), static_cast<float>(page.m_nHeight)),
                                      av2Pos, av2UV);
        (void)atlas->FindRegion(region.m_strName);
    }
    return 0;
}
