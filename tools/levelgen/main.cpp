// pentavo-levelgen: writes the raw level collections <output>/data_b/1.txt .. 53.txt, the same for the same seed.

#include "game/model/tools/LevelCollection.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace
{
const char* const kUsage = "usage: pentavo-levelgen --output DIR [--seed N] [--jobs N]\n";

// Accepts a whole decimal number up to nMax. A leading minus is refused up front because strtoull
// would take "-1" and wrap it to the largest value; text after the digits, as in "12x", fails the
// end test. nValue may be changed even when the result is false.
bool ParseNumber(const char* sz, unsigned long long nMax, unsigned long long& nValue)
{
    if (!sz || !*sz || *sz == '-') return false;
    char* pEnd = nullptr;
    nValue = std::strtoull(sz, &pEnd, 10);
    return *pEnd == '\0' && nValue <= nMax;
}
} // namespace

int main(int argc, char** argv)
{
    std::string strOutput;
    unsigned long long nSeed = 1;
    // hardware_concurrency may return 0 when the count is unknown, which becomes 1 job; 16 threads
    // become 6.
    unsigned long long nJobs = std::max(1u, std::min(6u, std::thread::hardware_concurrency()));
    for (int i = 1; i < argc; ++i)
    {
        const std::string strArg = argv[i];
        // Null for the last argument, so an option without its value matches no branch below and
        // is reported as bad.
        const char* szValue = i + 1 < argc ? argv[i + 1] : nullptr;
        if (strArg == "--help" || strArg == "-h")
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // The branches for --seed and --jobs are empty because ParseNumber has already stored the
        // value inside the condition.
        if (strArg == "--output" && szValue)
            strOutput = szValue;
        else if (strArg == "--seed" && ParseNumber(szValue, ~0ull, nSeed))
        {
        }
        else if (strArg == "--jobs" && ParseNumber(szValue, 64, nJobs) && nJobs > 0)
        {
        }
        else
        {
            std::fprintf(stderr, "pentavo-levelgen: bad argument %s\n%s", strArg.c_str(), kUsage);
            return 2;
        }
        // Steps over the value, since every accepted option has one.
        ++i;
    }
    if (strOutput.empty())
    {
        std::fprintf(stderr, "pentavo-levelgen: --output is missing\n%s", kUsage);
        return 2;
    }

    const auto tStart = std::chrono::steady_clock::now();
    LevelCollection collection(nSeed);
    std::string strError;
    // Nothing is written unless the whole collection was built. Build and write failures exit with
    // 1, command line errors with 2.
    if (!collection.Build(static_cast<int>(nJobs), strError))
    {
        std::fprintf(stderr, "pentavo-levelgen: %s\n", strError.c_str());
        return 1;
    }
    if (!collection.Write(strOutput)) return 1;
    const double fSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
    std::printf("pentavo-levelgen: %zu levels (seed %llu) in %.1f s\n", collection.GetLevels().size(), nSeed, fSeconds);
    return 0;
}
