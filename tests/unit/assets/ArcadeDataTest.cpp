// data/arcade.txt: the 61-cell hexagonal board and the piece shapes. Shapes 0 and 6 are the tutorial's pieces:
// placed by the board's translation rule they must cover exactly the marked cells of each step, and with the
// step's pre-placed cells they must complete lines (a step ends only by clearing).

#include "tests/unit/assets/AssetTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Cell = std::pair<int, int>;
using Grid = std::vector<std::vector<std::string>>;

std::vector<std::string> Lines(const std::string& strText)
{
    std::vector<std::string> vec;
    std::stringstream ss(strText);
    std::string strLine;
    while (std::getline(ss, strLine, '\n'))
    {
        if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
        vec.push_back(strLine);
    }
    return vec;
}

Grid Parse(const std::string& strLine)
{
    Grid grid;
    std::stringstream rows(strLine);
    std::string strRow;
    while (std::getline(rows, strRow, ','))
    {
        std::vector<std::string> vecCodes;
        std::stringstream codes(strRow);
        std::string strCode;
        while (std::getline(codes, strCode, ';'))
            vecCodes.push_back(strCode);
        grid.push_back(vecCodes);
    }
    return grid;
}

bool IsCell(const std::string& strCode)
{
    return strCode != "-1" && strCode != "0";
}

std::vector<Cell> Cells(const Grid& grid)
{
    std::vector<Cell> vec;
    for (size_t r = 0; r < grid.size(); ++r)
        for (size_t c = 0; c < grid[r].size(); ++c)
            if (IsCell(grid[r][c])) vec.emplace_back(static_cast<int>(r), static_cast<int>(c));
    return vec;
}

// Where each cell of a shape lands when its first cell lies on (r0, c0): the board's translation rule.
std::vector<Cell> Place(const Grid& shape, int r0, int c0)
{
    const std::vector<Cell> vecCells = Cells(shape);
    const auto [i0, j0] = vecCells.front();
    std::vector<Cell> vec;
    for (const auto& [i, j] : vecCells)
    {
        int k = 0;
        if ((i - i0) % 2 != 0 && (i0 % 2) != (r0 % 2)) k = (i0 % 2 == 0) ? 1 : -1;
        vec.emplace_back(r0 + (i - i0), c0 + (j - j0) + k);
    }
    return vec;
}

// Screen position of a grid cell in cell widths: odd rows half a cell to the right.
std::pair<double, double> Screen(const Cell& cell)
{
    return {cell.second + 0.5 * (cell.first % 2), static_cast<double>(cell.first)};
}

bool Adjacent(const Cell& a, const Cell& b)
{
    const auto [ax, ay] = Screen(a);
    const auto [bx, by] = Screen(b);
    return (ay == by && std::abs(ax - bx) == 1.0) || (std::abs(ay - by) == 1.0 && std::abs(ax - bx) == 0.5);
}

class ArcadeData : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::vector<uint8_t> vecData = AssetTestSupport::ReadFile(AssetTestSupport::BuiltPath("data/arcade.txt"));
        m_strText.assign(vecData.begin(), vecData.end());
        m_vecLines = Lines(m_strText);
        ASSERT_GE(m_vecLines.size(), 2u);
        m_board = Parse(m_vecLines[0]);
        for (size_t i = 1; i < m_vecLines.size() && !m_vecLines[i].empty(); ++i)
            m_vecShapes.push_back(Parse(m_vecLines[i]));
    }

    bool Playable(int r, int c) const
    {
        return r >= 0 && r < static_cast<int>(m_board.size()) && c >= 0 &&
               c < static_cast<int>(m_board[static_cast<size_t>(r)].size()) &&
               IsCell(m_board[static_cast<size_t>(r)][static_cast<size_t>(c)]);
    }

    // The lines a board with these occupied cells completes: the diagonal walks from the first and the last row
    // and the rows, as the line search walks them. Returns the cells of the completed lines.
    std::set<Cell> Completed(const std::set<Cell>& setFilled, int& nLines) const
    {
        const int R = static_cast<int>(m_board.size());
        std::set<Cell> setOut;
        nLines = 0;
        auto walk = [&](int r, int c, int nDirection)
        {
            std::vector<Cell> vecLine;
            while (r >= 0 && r < R && c >= 0 && c < static_cast<int>(m_board[static_cast<size_t>(r)].size()))
            {
                if (Playable(r, c))
                {
                    if (!setFilled.count({r, c})) return;
                    vecLine.emplace_back(r, c);
                }
                const bool bOdd = (r % 2) != 0;
                switch (nDirection)
                {
                case 0:
                    c += bOdd ? 1 : 0;
                    ++r;
                    break; // down-right
                case 1:
                    c -= bOdd ? 0 : 1;
                    ++r;
                    break; // down-left
                case 2:
                    c -= bOdd ? 0 : 1;
                    --r;
                    break; // up-left
                default:
                    c += bOdd ? 1 : 0;
                    --r;
                    break; // up-right
                }
            }
            setOut.insert(vecLine.begin(), vecLine.end());
            ++nLines;
        };
        for (int a : {0, R - 1})
            for (int c = 0; c < static_cast<int>(m_board[static_cast<size_t>(a)].size()); ++c)
                if (Playable(a, c))
                {
                    walk(a, c, a == 0 ? 0 : 2);
                    walk(a, c, a == 0 ? 1 : 3);
                }
        for (int r = 0; r < R; ++r)
        {
            bool bFull = true;
            for (int c = 0; c < static_cast<int>(m_board[static_cast<size_t>(r)].size()); ++c)
                if (Playable(r, c) && !setFilled.count({r, c})) bFull = false;
            if (!bFull) continue;
            for (int c = 0; c < static_cast<int>(m_board[static_cast<size_t>(r)].size()); ++c)
                if (Playable(r, c)) setOut.insert({r, c});
            ++nLines;
        }
        return setOut;
    }

    std::string m_strText;
    std::vector<std::string> m_vecLines;
    Grid m_board;
    std::vector<Grid> m_vecShapes;
};
} // namespace

TEST_F(ArcadeData, BoardIsAHexagonOfSideFiveWithSixtyOneCells)
{
    ASSERT_EQ(m_board.size(), 9u);
    const int aFirst[9] = {2, 1, 1, 0, 0, 0, 1, 1, 2};
    const int aLast[9] = {6, 6, 7, 7, 8, 7, 7, 6, 6};
    int nPlayable = 0;
    for (int r = 0; r < 9; ++r)
    {
        ASSERT_EQ(m_board[static_cast<size_t>(r)].size(), 9u) << "row " << r;
        for (int c = 0; c < 9; ++c)
        {
            const std::string& strCode = m_board[static_cast<size_t>(r)][static_cast<size_t>(c)];
            const bool bInside = c >= aFirst[r] && c <= aLast[r];
            EXPECT_EQ(IsCell(strCode), bInside) << "(" << r << ", " << c << ")";
            if (!bInside)
            {
                EXPECT_EQ(strCode, "-1") << "(" << r << ", " << c << ")";
            }
            nPlayable += IsCell(strCode);
        }
    }
    EXPECT_EQ(nPlayable, 61);
}

TEST_F(ArcadeData, FileEndsCleanlyAfterTheShapes)
{
    EXPECT_EQ(m_strText.back(), '\n');
    EXPECT_EQ(m_vecShapes.size() + 1, m_vecLines.size()) << "an empty line ends the shapes early";
}

TEST_F(ArcadeData, TutorialPiecesLandExactlyOnTheMarkedCellsAndClearLines)
{
    struct Step
    {
        size_t nShape;
        std::vector<Cell> vecPreplaced;
        std::vector<Cell> vecTargets;
    };
    const std::vector<Step> vecSteps = {
        {0,
         {{3, 0}, {3, 1}, {3, 4}, {3, 5}, {3, 6}, {3, 7}, {4, 0}, {4, 1}, {4, 2}, {4, 5}, {4, 6}, {4, 7}, {4, 8}},
         {{3, 2}, {3, 3}, {4, 3}, {4, 4}}},
        {6,
         {{0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}, {2, 4}, {3, 3}, {5, 5}, {6, 5}, {6, 6}, {7, 5}, {7, 6}, {8, 6}},
         {{3, 4}, {4, 4}, {4, 5}, {5, 4}}},
        {6,
         {{0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}, {4, 5}, {5, 4}, {5, 5}, {6, 5}, {6, 6}, {7, 5}, {7, 6}, {8, 6},
          {0, 5}, {0, 6}, {1, 4}, {1, 5}, {2, 5}, {4, 3}, {5, 2}, {5, 3}, {6, 2}, {6, 3}, {7, 1}, {7, 2}, {8, 2}},
         {{2, 4}, {3, 3}, {3, 4}, {4, 4}}},
    };
    ASSERT_GT(m_vecShapes.size(), 6u);
    EXPECT_EQ(m_vecLines[1], "1;1,1;1");
    EXPECT_EQ(m_vecLines[7], "0;1,1;1,0;1");
    for (size_t s = 0; s < vecSteps.size(); ++s)
    {
        SCOPED_TRACE("step " + std::to_string(s));
        const Step& step = vecSteps[s];
        const Grid& shape = m_vecShapes[step.nShape];
        // Placed with its first cell on the first marked cell, the piece covers the marked cells in their order.
        EXPECT_EQ(Place(shape, step.vecTargets[0].first, step.vecTargets[0].second), step.vecTargets);
        std::set<Cell> setFilled(step.vecPreplaced.begin(), step.vecPreplaced.end());
        for (const Cell& cell : step.vecTargets)
        {
            EXPECT_TRUE(Playable(cell.first, cell.second));
            EXPECT_FALSE(setFilled.count(cell)) << "a marked cell is pre-placed";
            setFilled.insert(cell);
        }
        for (const Cell& cell : step.vecPreplaced)
            EXPECT_TRUE(Playable(cell.first, cell.second)) << cell.first << ", " << cell.second;
        int nLines = 0;
        const std::set<Cell> setCleared = Completed(setFilled, nLines);
        EXPECT_GE(nLines, 1);
        for (const Cell& cell : step.vecTargets)
            EXPECT_TRUE(setCleared.count(cell))
                << "the piece's cell " << cell.first << ", " << cell.second << " is not cleared";
        // Without the piece nothing clears: the drop is what ends the step.
        std::set<Cell> setBefore(step.vecPreplaced.begin(), step.vecPreplaced.end());
        int nBefore = 0;
        EXPECT_TRUE(Completed(setBefore, nBefore).empty());
    }
}

TEST_F(ArcadeData, NoShapeIsListedTwice)
{
    // Shapes are drawn uniformly by line; a shape on two lines comes twice as often (the small ones made games
    // endless). Two lines are the same shape when they cover the same cells wherever they are put down, on an
    // even and on an odd row.
    std::set<std::pair<std::vector<Cell>, std::vector<Cell>>> setSeen;
    for (size_t s = 0; s < m_vecShapes.size(); ++s)
    {
        std::vector<Cell> vecEven = Place(m_vecShapes[s], 4, 4);
        std::vector<Cell> vecOdd = Place(m_vecShapes[s], 3, 4);
        std::sort(vecEven.begin(), vecEven.end());
        std::sort(vecOdd.begin(), vecOdd.end());
        EXPECT_TRUE(setSeen.insert({vecEven, vecOdd}).second) << "shape " << s << " (" << m_vecLines[s + 1]
                                                              << ") repeats an earlier one";
    }
}

TEST_F(ArcadeData, ShapesAreSmallHexagonalPiecesThatFitTheirTraySlot)
{
    ASSERT_GE(m_vecShapes.size(), 10u);
    // Straight pieces of two to four cells in each of the three directions of the grid.
    std::set<std::pair<int, int>> setLines; // (cells, direction 0 row, 1 down-right, 2 down-left)
    for (size_t s = 0; s < m_vecShapes.size(); ++s)
    {
        SCOPED_TRACE("shape " + std::to_string(s) + ": " + m_vecLines[s + 1]);
        const std::vector<Cell> vecCells = Cells(m_vecShapes[s]);
        ASSERT_GE(vecCells.size(), 1u);
        ASSERT_LE(vecCells.size(), 4u);
        // One connected piece.
        std::set<Cell> setSeen = {vecCells[0]};
        std::vector<Cell> vecTodo = {vecCells[0]};
        while (!vecTodo.empty())
        {
            const Cell cell = vecTodo.back();
            vecTodo.pop_back();
            for (const Cell& other : vecCells)
                if (!setSeen.count(other) && Adjacent(cell, other))
                {
                    setSeen.insert(other);
                    vecTodo.push_back(other);
                }
        }
        EXPECT_EQ(setSeen.size(), vecCells.size()) << "not one piece";
        // At scale 0.6 in the tray (cells drawn a quarter turn, 70 wide and 80 high on a 70.2 x 62.67 pitch), the
        // piece fits between its neighbours (homes 195 apart) and in the tray's 260 height.
        double fMinX = 1e9, fMaxX = -1e9, fMinY = 1e9, fMaxY = -1e9;
        for (const Cell& cell : vecCells)
        {
            const auto [x, y] = Screen(cell);
            fMinX = std::min(fMinX, x);
            fMaxX = std::max(fMaxX, x);
            fMinY = std::min(fMinY, y);
            fMaxY = std::max(fMaxY, y);
        }
        EXPECT_LT(((fMaxX - fMinX) * 70.2 + 70.0) * 0.6, 185.0);
        EXPECT_LT(((fMaxY - fMinY) * 62.67 + 80.0) * 0.6, 250.0);
        // Straight lines, by direction.
        if (vecCells.size() >= 2)
        {
            const auto [x0, y0] = Screen(vecCells[0]);
            const auto [x1, y1] = Screen(vecCells[1]);
            const double dx = x1 - x0, dy = y1 - y0;
            bool bStraight = true;
            for (size_t i = 1; i < vecCells.size(); ++i)
            {
                const auto [xa, ya] = Screen(vecCells[i - 1]);
                const auto [xb, yb] = Screen(vecCells[i]);
                bStraight = bStraight && xb - xa == dx && yb - ya == dy;
            }
            if (bStraight) setLines.insert({static_cast<int>(vecCells.size()), dy == 0 ? 0 : (dx > 0 ? 1 : 2)});
        }
    }
    for (int n = 2; n <= 4; ++n)
        for (int d = 0; d < 3; ++d)
            EXPECT_TRUE(setLines.count({n, d})) << "no straight piece of " << n << " cells in direction " << d;
}
