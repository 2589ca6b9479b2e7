// The repeat filter on the full generated input (53 collections, 4,470 levels): the level tool against the
// plain reference of the test tree. Both read the collections and write the filtered files each iteration.

#include "ReferenceFilter.h"
#include "game/model/tools/LevelTools.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
const std::string kInput = std::string(PENTAVO_BINARY_DIR) + "/levels/raw";

std::string MakeOutputDir()
{
    const char* szBase = std::getenv("TMPDIR");
    std::string strTemplate = std::string(szBase && szBase[0] ? szBase : "/tmp") + "/pentavo-bench-XXXXXX";
    return ::mkdtemp(strTemplate.data()) ? strTemplate : std::string();
}

void BM_FilterLevelTool(benchmark::State& state)
{
    const std::string strOut = MakeOutputDir();
    for (auto _ : state)
    {
        LevelTools tools;
        tools.m_strSourceDir = kInput;
        tools.m_strOutputDir = strOut;
        tools.FilterMap();
        benchmark::DoNotOptimize(tools.m_vecFind.size());
    }
    std::filesystem::remove_all(strOut);
}

void BM_FilterReference(benchmark::State& state)
{
    const std::string strOut = MakeOutputDir();
    for (auto _ : state)
    {
        ReferenceFilter reference;
        reference.Run(kInput, strOut);
        benchmark::DoNotOptimize(reference.m_vecGroups.size());
    }
    std::filesystem::remove_all(strOut);
}
} // namespace

BENCHMARK(BM_FilterLevelTool)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterReference)->Unit(benchmark::kMillisecond)->MinTime(3.0);
