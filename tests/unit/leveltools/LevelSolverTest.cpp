#include "game/model/tools/LevelSolver.h"
#include "game/model/tools/LevelGenerator.h"
#include "game/model/tools/LevelRandom.h"
#include "game/model/tools/ToolHex.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
using Axial = std::pair<int, int>;

// An independent count: every piece tries every translation in axial coordinates (where a move is plain vector
// addition), pieces in code order; labelled covers are divided by the ways to relabel pieces of equal shape.
int BruteForce(const LevelMap& vecMap)
{
    std::set<Axial> setBoard;
    std::map<std::string, std::vector<Axial>> mapPieces;
    for (std::size_t r = 0; r < vecMap.size(); ++r)
        for (std::size_t c = 0; c < vecMap[r].size(); ++c)
            if (ToolHex::IsPlayableCode(vecMap[r][c]))
            {
                int q = 0, a = 0;
                ToolHex::OffsetToAxial(static_cast<int>(r), static_cast<int>(c), q, a);
                setBoard.insert({q, a});
                mapPieces[vecMap[r][c]].push_back({q, a});
            }
    std::vector<std::vector<std::set<Axial>>> vecPlacements;
    std::map<std::vector<Axial>, int> mapShapes;
    for (const auto& [strCode, vecCells] : mapPieces)
    {
        std::vector<Axial> vecShape;
        for (const Axial& cell : vecCells)
            vecShape.push_back({cell.first - vecCells[0].first, cell.second - vecCells[0].second});
        ++mapShapes[vecShape];
        auto& vecOptions = vecPlacements.emplace_back();
        for (const Axial& at : setBoard)
        {
            std::set<Axial> setCells;
            for (const Axial& d : vecShape)
                setCells.insert({at.first + d.first, at.second + d.second});
            bool bInside = true;
            for (const Axial& cell : setCells)
                bInside = bInside && setBoard.count(cell);
            if (bInside) vecOptions.push_back(setCells);
        }
    }
    int nLabelled = 0;
    std::set<Axial> setUsed;
    std::function<void(std::size_t)> fnPlace = [&](std::size_t p)
    {
        if (p == vecPlacements.size())
        {
            nLabelled += setUsed.size() == setBoard.size() ? 1 : 0;
            return;
        }
        for (const auto& setCells : vecPlacements[p])
        {
            bool bFree = true;
            for (const Axial& cell : setCells)
                bFree = bFree && !setUsed.count(cell);
            if (!bFree) continue;
            setUsed.insert(setCells.begin(), setCells.end());
            fnPlace(p + 1);
            for (const Axial& cell : setCells)
                setUsed.erase(cell);
        }
    };
    fnPlace(0);
    int nRelabel = 1;
    for (const auto& [vecShape, nCount] : mapShapes)
        for (int i = 2; i <= nCount; ++i)
            nRelabel *= i;
    return nLabelled / nRelabel;
}
} // namespace

TEST(LevelSolver, CountsArrangementsOfSmallBoards)
{
    struct tagCase
    {
        const char* szMap;
        int nSolutions;
    };
    const tagCase aCases[] = {
        {"1", 1},
        {"1;1;2;2", 1},     // two equal pieces swapping places is the same picture
        {"1;1;1;2;2", 2},   // a line of three and a line of two, in either order
        {"1;2;2;3;3;3", 6}, // three lines of different lengths
        {"1;1,2;2", 1},
        {"1;-1;2;2,1;1;-1;2", 1},
        // The same offsets from an even and from an odd row are different shapes: moving piece 1 onto piece 2's
        // cells takes the row-parity shift and leaves the board, so there is no second arrangement.
        {"1;-1,1;2,-1;2", 1},
        {"1,1;2,2", 1},
    };
    for (const tagCase& c : aCases)
    {
        const LevelMap vecMap = ToolText::ParseMapLine(c.szMap);
        const tagSolveResult result = LevelSolver::Count(vecMap);
        EXPECT_TRUE(result.bValid) << c.szMap;
        EXPECT_EQ(result.nSolutions, c.nSolutions) << c.szMap;
        EXPECT_EQ(BruteForce(vecMap), c.nSolutions) << c.szMap;
    }
}

TEST(LevelSolver, StopsAtTheLimit)
{
    // Five lines of lengths 1 to 5 in one row: 120 orders.
    const LevelMap vecMap = ToolText::ParseMapLine("1;2;2;3;3;3;4;4;4;4;5;5;5;5;5");
    const tagSolveResult capped = LevelSolver::Count(vecMap);
    EXPECT_EQ(capped.nSolutions, 100);
    EXPECT_TRUE(capped.bLimitReached);
    const tagSolveResult full = LevelSolver::Count(vecMap, 1000);
    EXPECT_EQ(full.nSolutions, 120);
    EXPECT_FALSE(full.bLimitReached);
    EXPECT_GT(full.nNodes, capped.nNodes);
}

TEST(LevelSolver, RefusesBoardsWithoutCells)
{
    EXPECT_FALSE(LevelSolver::Count(ToolText::ParseMapLine("-1;0,0;-1")).bValid);
    EXPECT_FALSE(LevelSolver::Count({}).bValid);
}

TEST(LevelSolver, AgreesWithBruteForceOnGeneratedAndRandomBoards)
{
    const LevelGenerator generator(5);
    for (int nPieces = 2; nPieces <= 5; ++nPieces)
        for (uint64_t nSalt = 0; nSalt < 12; ++nSalt)
        {
            tagLevelParams params;
            params.nPieces = nPieces;
            params.nMinSize = 1;
            params.nMaxSize = 4;
            params.nMaxSameShape = 3;
            const tagGeneratedLevel level = generator.Generate(params, nSalt);
            ASSERT_TRUE(level.bValid);
            EXPECT_EQ(LevelSolver::Count(level.vecMap).nSolutions, BruteForce(level.vecMap))
                << ToolText::JoinMapLine(level.vecMap);
        }
    // Boards with many alternatives: random codes on a 4 x 4 grid with holes.
    LevelRandom random(17);
    for (int nCase = 0; nCase < 60; ++nCase)
    {
        LevelMap vecMap(4, std::vector<std::string>(4));
        for (auto& vecRow : vecMap)
            for (std::string& strCode : vecRow)
            {
                const int n = random.Range(0, 5);
                strCode = n == 0 ? "-1" : std::to_string(n);
            }
        const tagSolveResult result = LevelSolver::Count(vecMap, 100000);
        EXPECT_EQ(result.nSolutions, BruteForce(vecMap)) << ToolText::JoinMapLine(vecMap);
    }
}
