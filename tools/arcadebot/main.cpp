// pentavo-arcadebot: plays N seeded arcade games with the greedy bot and prints how long they last.
//
//   pentavo-arcadebot [--shapes FILE] [--seeds N] [--first SEED] [--max-moves N] [--games] [--median-within LO HI]
//
// FILE is an arcade.txt (board line, then one shape per line; default: the one in the source tree). The last
// lines give the median, 90th percentile and maximum of the game length (moves) and the score. With
// --median-within the exit status is 1 when the median game length lies outside LO..HI moves.

#include "tools/arcadebot/ArcadeBot.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
const char* const kUsage =
    "usage: pentavo-arcadebot [--shapes FILE] [--seeds N] [--first SEED] [--max-moves N] [--games]\n"
    "                         [--median-within LO HI]\n";

bool ParseInt(const char* sz, long nMin, long nMax, long& nValue)
{
    if (sz == nullptr || *sz == '\0') return false;
    char* pEnd = nullptr;
    nValue = std::strtol(sz, &pEnd, 10);
    return *pEnd == '\0' && nValue >= nMin && nValue <= nMax;
}
} // namespace

int main(int argc, char** argv)
{
    std::string strShapes = PENTAVO_DEFAULT_SHAPES;
    long nSeeds = 50, nFirst = 1, nMaxMoves = 100000;
    bool bGames = false;
    long nMedianLo = -1, nMedianHi = -1;
    for (int i = 1; i < argc; ++i)
    {
        const std::string strArg = argv[i];
        const char* szValue = i + 1 < argc ? argv[i + 1] : nullptr;
        if (strArg == "--help" || strArg == "-h")
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (strArg == "--games")
        {
            bGames = true;
            continue;
        }
        bool bOk = szValue != nullptr;
        if (strArg == "--median-within")
        {
            bOk = ParseInt(szValue, 0, 100000000, nMedianLo) && i + 2 < argc &&
                  ParseInt(argv[i + 2], nMedianLo, 100000000, nMedianHi);
            ++i;
        }
        else if (strArg == "--shapes" && bOk)
            strShapes = szValue;
        else if (strArg == "--seeds")
            bOk = ParseInt(szValue, 1, 100000, nSeeds);
        else if (strArg == "--first")
            bOk = ParseInt(szValue, 0, 0x7fffffff, nFirst);
        else if (strArg == "--max-moves")
            bOk = ParseInt(szValue, 1, 100000000, nMaxMoves);
        else
            bOk = false;
        if (!bOk)
        {
            std::fprintf(stderr, "pentavo-arcadebot: bad argument %s\n%s", strArg.c_str(), kUsage);
            return 2;
        }
        ++i;
    }

    std::ifstream file(strShapes, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    if (!file || text.str().empty())
    {
        std::fprintf(stderr, "pentavo-arcadebot: %s cannot be read\n", strShapes.c_str());
        return 3;
    }
    std::string strError;
    if (!ArcadeBot::Setup(text.str(), strError))
    {
        std::fprintf(stderr, "pentavo-arcadebot: %s\n", strError.c_str());
        return 3;
    }

    std::vector<tagBotGame> vecGames;
    int nStuck = 0;
    for (long n = 0; n < nSeeds; ++n)
    {
        vecGames.push_back(ArcadeBot::Play(static_cast<uint32_t>(nFirst + n), static_cast<int>(nMaxMoves)));
        const tagBotGame& game = vecGames.back();
        nStuck += game.bStuck ? 1 : 0;
        if (bGames)
            std::printf("seed %u: %d moves, score %d, %d lines%s\n", game.nSeed, game.nMoves, game.nScore,
                        game.nLines, game.bStuck ? " (a drop was refused)" : "");
    }
    const tagBotSummary s = ArcadeBot::Summarise(vecGames);
    std::printf("%s, seeds %ld..%ld\n", strShapes.c_str(), nFirst, nFirst + nSeeds - 1);
    std::printf("| games | moves median | moves p90 | moves max | moves min | score median | score p90 | score max |\n"
                "|---|---|---|---|---|---|---|---|\n"
                "| %d | %d | %d | %d | %d | %d | %d | %d |\n",
                s.nGames, s.nMedianMoves, s.nP90Moves, s.nMaxMoves, s.nMinMoves, s.nMedianScore, s.nP90Score,
                s.nMaxScore);
    if (nStuck > 0)
    {
        std::fprintf(stderr, "pentavo-arcadebot: %d games ended on a refused drop\n", nStuck);
        return 1;
    }
    if (nMedianLo >= 0 && (s.nMedianMoves < nMedianLo || s.nMedianMoves > nMedianHi))
    {
        std::fprintf(stderr, "pentavo-arcadebot: the median game of %d moves lies outside %ld..%ld\n", s.nMedianMoves,
                     nMedianLo, nMedianHi);
        return 1;
    }
    return 0;
}
