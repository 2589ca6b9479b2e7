// libFuzzer target for the layout loader: arbitrary bytes go through verification, conversion, node building and
// the layout pass. Whatever the bytes, the loader must refuse them or build a tree, never crash or leak.

#include "QuietEngine.h"
#include "engine/core/Node.h"
#include "engine/ui/LayoutLoader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    QuietEngineForFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    // The loader gets its bytes from a std::vector in the game; keep that alignment here.
    const std::vector<uint8_t> vecBytes(pData, pData + nSize);
    std::unique_ptr<Node> pRoot = LayoutLoader::LoadFromBuffer(vecBytes.data(), vecBytes.size(), "fuzz.csb");
    if (pRoot)
    {
        LayoutLoader::ApplyLayout(pRoot.get(), Size(720.0f, 1560.0f));
        LayoutLoader::ApplyLayout(pRoot.get(), Size(960.0f, 1280.0f));
    }
    return 0;
}
