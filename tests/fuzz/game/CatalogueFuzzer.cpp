// libFuzzer targets for the level catalogue read at launch: FUZZ_FILE (data/levels_ct.txt or data/block_ct.json) is
// the input; the other file is absent. Every pack's count and piece-count range is then asked for, as the pack
// and level scenes do.

#include "GameFuzzStage.h"

#ifndef FUZZ_FILE
#error "FUZZ_FILE names the catalogue file this target feeds"
#endif

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    GameFuzz::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    GameFuzz::Write(FUZZ_FILE, pData, nSize);
    DataManager& data = DataManager::GetInstance();
    data.ResetForTests();
    data.InitLevelData();
    long long nTotal = 0;
    for (int nPack = 0; nPack <= static_cast<int>(data.m_vecLevelCt.size()) + 1; ++nPack)
    {
        const std::pair<int, int> range = data.GetPackBlockCt(nPack);
        nTotal += range.first + range.second;
    }
    for (const int nCount : data.m_vecLevelCt)
        if (nCount < 1 || nCount > LevelText::kMaxLevelsPerPack) __builtin_trap(); // the reader promised a count
    return nTotal == -1 ? 1 : 0;
}
