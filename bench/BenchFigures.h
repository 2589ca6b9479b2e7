#pragma once
// What every benchmark shares: the main thread's CPU clock, medians and quantiles, and a reporter that turns the
// per-repetition counters of the benchmarks into figures (the median of the repetitions with their min and max)
// and prints the ratios and targets on the last line.

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

// The calling thread's CPU time in milliseconds (what the game loop pays; a software GL driver's rasteriser
// threads are not counted).
inline double ThreadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1.0e6;
}

inline double MedianOf(std::vector<double> vec)
{
    if (vec.empty()) return 0.0;
    std::sort(vec.begin(), vec.end());
    const std::size_t n = vec.size();
    return n % 2 == 1 ? vec[n / 2] : (vec[n / 2 - 1] + vec[n / 2]) / 2.0;
}

// The value below which the fraction fQuantile of vec lies (nearest rank).
inline double QuantileOf(std::vector<double> vec, double fQuantile)
{
    if (vec.empty()) return 0.0;
    std::sort(vec.begin(), vec.end());
    const auto nRank = static_cast<std::size_t>(fQuantile * static_cast<double>(vec.size()) + 0.999999);
    return vec[std::min(vec.size() - 1, nRank == 0 ? 0 : nRank - 1)];
}

// Collects one value per repetition of the named counters and, at the end of the run, prints each figure as the
// median of its repetitions with their min and max. The last figure printed is the last line of the output.
class FigureReporter : public benchmark::ConsoleReporter
{
public:
    struct Figure
    {
        std::string strBenchmark; // function name, e.g. "BM_ArcadeFrame"
        std::string strCounter;
        std::string strLabel;
        std::string strUnit; // "ms", "x", ...
    };

    FigureReporter(std::vector<Figure> vecFigures, std::string strLastLine)
        : ConsoleReporter(OO_Tabular), m_vecFigures(std::move(vecFigures)), m_strLastLine(std::move(strLastLine))
    {
    }

    void ReportRuns(const std::vector<Run>& vecRuns) override
    {
        ConsoleReporter::ReportRuns(vecRuns);
        for (const Run& run : vecRuns)
        {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            for (const auto& [strName, counter] : run.counters)
                m_mapValues[run.run_name.function_name + "/" + strName].push_back(counter.value);
        }
    }

    // The median, min and max over the repetitions of one counter (zeros when it never ran).
    struct Spread
    {
        double fMedian = 0.0, fMin = 0.0, fMax = 0.0;
        std::size_t nRepetitions = 0;
    };
    Spread Get(const std::string& strBenchmark, const std::string& strCounter) const
    {
        const auto it = m_mapValues.find(strBenchmark + "/" + strCounter);
        if (it == m_mapValues.end() || it->second.empty()) return {};
        const auto [itMin, itMax] = std::minmax_element(it->second.begin(), it->second.end());
        return {MedianOf(it->second), *itMin, *itMax, it->second.size()};
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const Figure& figure : m_vecFigures)
        {
            const Spread s = Get(figure.strBenchmark, figure.strCounter);
            if (s.nRepetitions == 0) continue;
            std::printf("%-44s %8.3f %s  (min %.3f, max %.3f; median of %zu repetitions)\n", figure.strLabel.c_str(),
                        s.fMedian, figure.strUnit.c_str(), s.fMin, s.fMax, s.nRepetitions);
        }
        if (m_fnLastLine) m_strLastLine = m_fnLastLine(*this);
        std::printf("%s\n", m_strLastLine.c_str());
        std::fflush(stdout);
    }

    // Builds the last line from the collected figures (ratios and targets), in place of the fixed text.
    void SetLastLine(std::function<std::string(const FigureReporter&)> fn) { m_fnLastLine = std::move(fn); }

private:
    std::vector<Figure> m_vecFigures;
    std::string m_strLastLine;
    std::function<std::string(const FigureReporter&)> m_fnLastLine;
    std::map<std::string, std::vector<double>> m_mapValues;
};

// "1.23 (1.10-1.40)": a spread for the last line.
inline std::string FormatSpread(const FigureReporter::Spread& s)
{
    char sz[96];
    std::snprintf(sz, sizeof(sz), "%.2f (%.2f-%.2f)", s.fMedian, s.fMin, s.fMax);
    return sz;
}

// A main that runs the registered benchmarks with the reporter.
inline int RunWithFigures(int argc, char** argv, FigureReporter& reporter)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

// Runs this program again with the given arguments (a fresh process per sample, for figures that need cold
// caches) and collects what it prints; false unless it exits with status 0.
inline bool RunSelf(const std::vector<std::string>& vecArgs, std::string& strOut)
{
    int aPipe[2];
    if (pipe(aPipe) != 0) return false;
    const pid_t pid = fork();
    if (pid == 0)
    {
        dup2(aPipe[1], 1);
        close(aPipe[0]);
        std::vector<char*> vecArgv;
        std::string strSelf = "/proc/self/exe";
        vecArgv.push_back(strSelf.data());
        std::vector<std::string> vecCopy = vecArgs;
        for (std::string& str : vecCopy)
            vecArgv.push_back(str.data());
        vecArgv.push_back(nullptr);
        execv(strSelf.c_str(), vecArgv.data());
        _exit(127);
    }
    close(aPipe[1]);
    strOut.clear();
    char aBuffer[256];
    for (ssize_t n; (n = read(aPipe[0], aBuffer, sizeof(aBuffer))) > 0;)
        strOut.append(aBuffer, static_cast<std::size_t>(n));
    close(aPipe[0]);
    int nStatus = 0;
    waitpid(pid, &nStatus, 0);
    return WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
}
