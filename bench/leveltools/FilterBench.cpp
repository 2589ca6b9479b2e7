// P4: the level tool's repeat filter against the plain reference of the test tree, with byte-identical output.
//
//   bench_leveltools [google benchmark flags]
//
//   BM_FilterCommand     what `pentavo-leveltool filter` does on the build's generated input (53 collections,
//                        4,470 levels): read, search, write; the tool and the reference alternate sample by sample
//   BM_FilterRepeated    a fixed input in which most levels repeat another one (same cells, other piece codes,
//                        or a longer board that holds the shorter one), so the grouping path does real work
//   BM_Filter4x          the search and the writing on four times the generated input (the input, its boards
//                        upside down, mirrored, and both), held in memory so that the reading does not count
//   BM_FilterGrowth      the tool alone on 1x, 4x and 16x of the generated input, in turn: the growth per 4x of
//                        input is (time at 4n / time at n) / 4, 1.0 for a linear filter
//
// Times are the main thread's CPU time. Every benchmark checks once that both sides wrote the same bytes.

#include "ReferenceFilter.h"
#include "bench/BenchFigures.h"
#include "game/model/tools/LevelTools.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using Collections = std::vector<std::vector<LevelMap>>;

const std::string kInput = std::string(PENTAVO_BINARY_DIR) + "/levels/raw";

class ScratchDir
{
public:
    ScratchDir()
    {
        const char* szBase = std::getenv("TMPDIR");
        std::string strTemplate = std::string(szBase && szBase[0] ? szBase : "/tmp") + "/pentavo-bench-XXXXXX";
        if (::mkdtemp(strTemplate.data()) != nullptr) m_strPath = strTemplate;
    }
    ~ScratchDir()
    {
        std::error_code error;
        if (!m_strPath.empty()) std::filesystem::remove_all(m_strPath, error);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string Sub(const std::string& strName) const
    {
        const std::string strPath = m_strPath + "/" + strName;
        std::filesystem::create_directories(strPath);
        return strPath;
    }
    const std::string& Path() const { return m_strPath; }

private:
    std::string m_strPath;
};

// The files of two directories, name by name and byte by byte.
bool SameFiles(const std::string& strA, const std::string& strB)
{
    auto fnRead = [](const std::string& strDir)
    {
        std::vector<std::pair<std::string, std::string>> vec;
        for (const auto& entry : std::filesystem::directory_iterator(strDir))
        {
            std::ifstream file(entry.path(), std::ios::binary);
            std::stringstream stream;
            stream << file.rdbuf();
            vec.emplace_back(entry.path().filename().string(), stream.str());
        }
        std::sort(vec.begin(), vec.end());
        return vec;
    };
    const auto vecA = fnRead(strA);
    return !vecA.empty() && vecA == fnRead(strB);
}

// The generated input as the tool reads it.
Collections ReadGenerated()
{
    const std::vector<int> vecCounts = LevelTools::FilterLevelCounts();
    Collections collections;
    for (int n = 1; n <= LevelTools::kFilterFiles; ++n)
    {
        std::ifstream file(kInput + "/data_b/" + std::to_string(n) + ".txt", std::ios::binary);
        std::stringstream stream;
        stream << file.rdbuf();
        const std::string strText = stream.str();
        std::vector<LevelMap>& vecLevels = collections.emplace_back();
        for (std::string_view strLine : ToolText::SplitLines(strText, vecCounts[static_cast<std::size_t>(n - 1)]))
            vecLevels.push_back(ToolText::ParseMapLine(strLine));
    }
    return collections;
}

LevelMap Transformed(const LevelMap& level, int nVariant)
{
    LevelMap out = level;
    if (nVariant & 1) std::reverse(out.begin(), out.end());
    if (nVariant & 2)
        for (auto& vecRow : out)
            std::reverse(vecRow.begin(), vecRow.end());
    if (nVariant & 4)
        for (auto& vecRow : out)
            vecRow.insert(vecRow.begin(), "-1");
    if ((nVariant & 8) && !out.empty()) out.push_back(std::vector<std::string>(out.front().size(), "-1"));
    return out;
}

// nTimes (1, 4 or 16) variants of every collection: flipped boards, then boards with a void column in front
// and a void row below.
Collections Scaled(const Collections& base, int nTimes)
{
    Collections out;
    for (int v = 0; v < nTimes; ++v)
        for (const auto& vecLevels : base)
        {
            auto& vecOut = out.emplace_back();
            for (const LevelMap& level : vecLevels)
                vecOut.push_back(Transformed(level, v));
        }
    return out;
}

// Few distinct boards, each many times over: with other piece codes (the codes of playable cells do not
// matter), and grown by a row or a column (the longer board holds the shorter one).
Collections Repeated(const Collections& base)
{
    Collections out(LevelTools::kFilterFiles);
    std::vector<LevelMap> vecBoards;
    for (std::size_t f = 0; f < base.size() && vecBoards.size() < 150; f += 3)
        for (std::size_t k = 0; k < base[f].size() && k < 5; ++k)
            vecBoards.push_back(base[f][k]);
    const std::vector<int> vecCounts = LevelTools::FilterLevelCounts();
    int nNext = 0;
    for (std::size_t f = 0; f < out.size(); ++f)
        for (int k = 0; k < vecCounts[f]; ++k, ++nNext)
        {
            LevelMap level = vecBoards[static_cast<std::size_t>(nNext) % vecBoards.size()];
            const int nKind = nNext / static_cast<int>(vecBoards.size()) % 4;
            for (auto& vecRow : level)
                for (std::string& strCode : vecRow)
                    if (nKind == 1 && strCode != "0" && strCode != "-1") strCode = std::to_string(1 + nNext % 9);
            if (nKind == 2 && !level.empty()) level.push_back(std::vector<std::string>(level.front().size(), "-1"));
            if (nKind == 3)
                for (auto& vecRow : level)
                    vecRow.push_back("0");
            out[f].push_back(std::move(level));
        }
    return out;
}

double RunTool(const Collections& input, const std::string& strOut)
{
    LevelTools tools;
    tools.m_vecToolMaps = input;
    tools.m_strOutputDir = strOut;
    const double t0 = ThreadCpuMs();
    tools.FindRepeats();
    tools.WriteData();
    const double t1 = ThreadCpuMs();
    benchmark::DoNotOptimize(tools.m_vecFind.size());
    return t1 - t0;
}

double RunReference(const Collections& input, const std::string& strOut)
{
    ReferenceFilter reference;
    reference.m_vecFiles = input;
    const double t0 = ThreadCpuMs();
    reference.FindRepeats();
    reference.WriteData(strOut);
    const double t1 = ThreadCpuMs();
    benchmark::DoNotOptimize(reference.m_vecGroups.size());
    return t1 - t0;
}

void ReportPair(benchmark::State& state, const std::vector<double>& vecTool, const std::vector<double>& vecRef)
{
    state.counters["tool_ms"] = MedianOf(vecTool);
    state.counters["reference_ms"] = MedianOf(vecRef);
    state.counters["speedup"] = MedianOf(vecRef) / MedianOf(vecTool);
}

// Tool, reference, tool, reference... on the same input; fails the benchmark on different output.
void RunPaired(benchmark::State& state, const Collections& input)
{
    ScratchDir dir;
    std::vector<double> vecTool, vecRef;
    for (auto _ : state)
    {
        const double dTool = RunTool(input, dir.Sub("tool"));
        const double dRef = RunReference(input, dir.Sub("ref"));
        vecTool.push_back(dTool);
        vecRef.push_back(dRef);
        state.SetIterationTime(dTool / 1000.0);
    }
    if (!SameFiles(dir.Sub("tool"), dir.Sub("ref"))) state.SkipWithError("the tool and the reference wrote different files");
    ReportPair(state, vecTool, vecRef);
}

const Collections& Generated()
{
    static const Collections s_collections = ReadGenerated();
    return s_collections;
}

void BM_FilterCommand(benchmark::State& state)
{
    ScratchDir dir;
    std::vector<double> vecTool, vecRef;
    for (auto _ : state)
    {
        LevelTools tools;
        tools.m_strSourceDir = kInput;
        tools.m_strOutputDir = dir.Sub("tool");
        const double t0 = ThreadCpuMs();
        tools.FilterMap();
        const double t1 = ThreadCpuMs();
        ReferenceFilter reference;
        reference.Run(kInput, dir.Sub("ref"));
        const double t2 = ThreadCpuMs();
        vecTool.push_back(t1 - t0);
        vecRef.push_back(t2 - t1);
        state.SetIterationTime((t1 - t0) / 1000.0);
    }
    if (!SameFiles(dir.Sub("tool"), dir.Sub("ref"))) state.SkipWithError("the tool and the reference wrote different files");
    ReportPair(state, vecTool, vecRef);
}

void BM_FilterRepeated(benchmark::State& state) { RunPaired(state, Repeated(Generated())); }

void BM_Filter4x(benchmark::State& state) { RunPaired(state, Scaled(Generated(), 4)); }

void BM_FilterGrowth(benchmark::State& state)
{
    const Collections input[3] = {Scaled(Generated(), 1), Scaled(Generated(), 4), Scaled(Generated(), 16)};
    ScratchDir dir;
    std::vector<double> vecTimes[3];
    for (auto _ : state)
    {
        double dTotal = 0.0;
        for (int i = 0; i < 3; ++i)
        {
            vecTimes[i].push_back(RunTool(input[i], dir.Sub("out" + std::to_string(i))));
            dTotal += vecTimes[i].back();
        }
        state.SetIterationTime(dTotal / 1000.0);
    }
    const double d1 = MedianOf(vecTimes[0]), d4 = MedianOf(vecTimes[1]), d16 = MedianOf(vecTimes[2]);
    state.counters["ms_1x"] = d1;
    state.counters["ms_4x"] = d4;
    state.counters["ms_16x"] = d16;
    state.counters["growth_4x_1x"] = d4 / d1 / 4.0;
    state.counters["growth_16x_4x"] = d16 / d4 / 4.0;
}

BENCHMARK(BM_FilterCommand)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3)->Repetitions(5);
BENCHMARK(BM_FilterRepeated)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3)->Repetitions(5);
BENCHMARK(BM_Filter4x)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5);
BENCHMARK(BM_FilterGrowth)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5)->Repetitions(5);
} // namespace

int main(int argc, char** argv)
{
    std::vector<FigureReporter::Figure> vecFigures;
    for (const char* szName : {"BM_FilterCommand", "BM_FilterRepeated", "BM_Filter4x"})
        for (const char* szCounter : {"tool_ms", "reference_ms"})
            vecFigures.push_back({szName, szCounter, std::string(szName + 3) + " " + szCounter, "ms"});
    for (const char* szCounter : {"ms_1x", "ms_4x", "ms_16x"})
        vecFigures.push_back({"BM_FilterGrowth", szCounter, std::string("FilterGrowth tool ") + szCounter, "ms"});
    FigureReporter reporter(vecFigures, "");
    reporter.SetLastLine(
        [](const FigureReporter& r)
        {
            return "speedup reference/tool: 4x input " + FormatSpread(r.Get("BM_Filter4x", "speedup")) +
                   " (target >= 100), command " + FormatSpread(r.Get("BM_FilterCommand", "speedup")) +
                   ", repeated levels " + FormatSpread(r.Get("BM_FilterRepeated", "speedup")) +
                   "; growth per 4x input " + FormatSpread(r.Get("BM_FilterGrowth", "growth_4x_1x")) + " (1x to 4x), " +
                   FormatSpread(r.Get("BM_FilterGrowth", "growth_16x_4x")) + " (4x to 16x) (linear: 1.00)";
        });
    return RunWithFigures(argc, argv, reporter);
}
