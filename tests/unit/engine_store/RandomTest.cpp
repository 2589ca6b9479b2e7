#include "engine/store/Random.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
std::vector<int> Draw(int nCount)
{
    std::vector<int> vec;
    for (int i = 0; i < nCount; ++i)
        vec.push_back(Random::Int(0, 1000000));
    return vec;
}
} // namespace

TEST(Random, SameSeedSameSequenceThroughTheSharedEngine)
{
    Random::Seed(1234);
    const std::vector<int> vecFirst = Draw(50);
    const float fFirst = Random::Float(0.0f, 1.0f);
    Random::Seed(1234);
    EXPECT_EQ(Draw(50), vecFirst);
    EXPECT_EQ(Random::Float(0.0f, 1.0f), fFirst);
    Random::Seed(1235);
    EXPECT_NE(Draw(50), vecFirst);

    // The draws are our distribution over a plain mt19937: the same from a copy of the generator.
    std::mt19937 reference(1234);
    for (int n : vecFirst)
        EXPECT_EQ(n, Random::IntFrom(reference, 0, 1000000));
}

// A seed means the same game with every standard library: these are the first draws of --seed 20240601 as the
// game makes them, written down once. A change here changes every seeded game (and every scenario).
TEST(Random, ASeedsFirstDrawsArePinned)
{
    Random::Seed(20240601u);
    std::vector<int> vecDigits;
    for (int i = 0; i < 10; ++i)
        vecDigits.push_back(Random::Int(0, 9));
    EXPECT_EQ(vecDigits, (std::vector<int>{5, 8, 9, 4, 9, 2, 0, 5, 8, 3}));
    std::vector<int> vecWide;
    for (int i = 0; i < 4; ++i)
        vecWide.push_back(Random::Int(-1000000, 1000000));
    EXPECT_EQ(vecWide, (std::vector<int>{927528, 822629, -368934, 161355}));
    EXPECT_EQ(Random::Float(0.0f, 1.0f), 0.659257531f);
    EXPECT_EQ(Random::Float(0.0f, 1.0f), 0.53974849f);
    EXPECT_EQ(Random::Float(0.0f, 1.0f), 0.383155346f);
    // Underneath, the generator is the standard's mt19937 (its outputs are fixed by the standard itself).
    Random::Seed(20240601u);
    EXPECT_EQ(Random::GetEngine()(), 1737400095u);
    std::mt19937 defaultSeeded;
    EXPECT_EQ(defaultSeeded(), 3499211612u);
}

// A range that does not divide 2^32 would favour its low values under a plain modulo: with a range of 3 * 2^30
// the lowest third would come up half the time. Rejection keeps it at a third.
TEST(Random, IntIsUnbiasedOnRangesThatDoNotDivideTheOutputs)
{
    Random::Seed(3u);
    constexpr int kDraws = 6000;
    constexpr int nLo = std::numeric_limits<int>::min();
    constexpr int nHi = (1 << 30) - 1;
    int nLowThird = 0;
    for (int i = 0; i < kDraws; ++i)
        if (Random::Int(nLo, nHi) < nLo + (1 << 30)) ++nLowThird;
    EXPECT_NEAR(nLowThird, kDraws / 3, 200);
    // The whole int range is one output per draw.
    std::mt19937 reference(3u);
    Random::Seed(3u);
    const int nWhole = Random::Int(nLo, std::numeric_limits<int>::max());
    EXPECT_EQ(static_cast<uint32_t>(nWhole) ^ 0x80000000u, static_cast<uint32_t>(reference()));
}

TEST(Random, GetEngineIsTheOneSharedGenerator)
{
    Random::Seed(7);
    std::mt19937& engine = Random::GetEngine();
    EXPECT_EQ(&engine, &Random::GetEngine());
    const uint32_t nDirect = engine();
    Random::Seed(7);
    std::mt19937 reference(7);
    EXPECT_EQ(nDirect, reference());
    // A raw draw from the engine advances what Int sees next (the reference is one draw ahead already).
    Random::GetEngine()();
    EXPECT_EQ(Random::Int(1, 6), Random::IntFrom(reference, 1, 6));
}

TEST(Random, IntBoundsAreInclusiveAndFloatHalfOpen)
{
    Random::Seed(99);
    std::set<int> setSeen;
    for (int i = 0; i < 2000; ++i)
    {
        const int n = Random::Int(-2, 2);
        ASSERT_GE(n, -2);
        ASSERT_LE(n, 2);
        setSeen.insert(n);
        const float f = Random::Float(0.5f, 0.75f);
        ASSERT_GE(f, 0.5f);
        ASSERT_LT(f, 0.75f);
    }
    EXPECT_EQ(setSeen.size(), 5u);
    EXPECT_EQ(Random::Int(4, 4), 4);
    EXPECT_EQ(Random::Float(3.0f, 3.0f), 3.0f);
    const int nSwapped = Random::Int(10, 8);
    EXPECT_TRUE(nSwapped >= 8 && nSwapped <= 10);
}

// Without Seed the generator starts from std::random_device: two fresh processes draw different sequences.
// A fork would inherit this process's state, so the test starts its own executable again; in that child the
// static initialiser below draws from the never-seeded engine, prints the numbers and leaves before any test runs.
namespace
{
const bool g_bFreshChild = []
{
    if (!std::getenv("PENTAVO_RANDOM_FRESH_CHILD")) return false;
    for (int i = 0; i < 4; ++i)
        std::printf("%u ", static_cast<unsigned>(Random::GetEngine()()));
    std::fflush(stdout);
    std::_Exit(0);
}();

std::string DrawInFreshProcess()
{
    char szExe[4096];
    const ssize_t n = ::readlink("/proc/self/exe", szExe, sizeof szExe - 1);
    if (n <= 0) return "";
    szExe[n] = '\0';
    // Under a cross build's emulator /proc/self/exe names the target program, which only the emulator runs.
    const std::string strEmulator = PENTAVO_TEST_EMULATOR;
    const std::string strCommand = std::string("PENTAVO_RANDOM_FRESH_CHILD=1 ") +
                                   (strEmulator.empty() ? "" : "'" + strEmulator + "' ") + "'" + szExe + "'";
    FILE* pPipe = ::popen(strCommand.c_str(), "r");
    if (!pPipe) return "";
    std::string strOut;
    char szBuf[256];
    while (std::fgets(szBuf, sizeof szBuf, pPipe))
        strOut += szBuf;
    ::pclose(pPipe);
    return strOut;
}
} // namespace

TEST(Random, UnseededProcessesDiffer)
{
    EXPECT_FALSE(g_bFreshChild);
    const std::string strFirst = DrawInFreshProcess();
    const std::string strSecond = DrawInFreshProcess();
    EXPECT_FALSE(strFirst.empty());
    EXPECT_EQ(std::count(strFirst.begin(), strFirst.end(), ' '), 4);
    EXPECT_NE(strFirst, strSecond);
}
