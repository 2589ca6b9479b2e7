#include "game/model/tools/TrayFit.h"
#include "game/model/tools/LevelRandom.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
tagTrayPiece Piece(const std::string& strCode, std::vector<std::vector<char>> vecGrid)
{
    return {strCode, std::move(vecGrid)};
}

// Slots taken by one code, as (column, slot).
std::set<std::pair<int, int>> SlotsOf(const TrayFit& tray, const std::string& strCode)
{
    std::set<std::pair<int, int>> setSlots;
    for (int c = 0; c < TrayFit::kColumns; ++c)
        for (int r = 0; r < TrayFit::kSlots; ++r)
            if (tray.GetGrid()[c][r].bUsed && tray.GetGrid()[c][r].strCode == strCode) setSlots.insert({c, r});
    return setSlots;
}
} // namespace

TEST(TrayFit, MeasuresThePuzzleTray)
{
    const TrayFit tray;
    // (700 - 40) / 21 * 4/3 = 41.905 wide against 2 * 390 / 13 = 60 high: the width decides, s = 41.905 / 80.
    EXPECT_NEAR(tray.GetScale(), 0.5238095f, 1e-5f);
    const float w = 80.0f * tray.GetScale();
    const float h = 70.0f * tray.GetScale();
    const float q = h * 0.5f * 0.57735026f;
    const float gx = tray.GetScale() * 0.2f;
    const float gy = tray.GetScale() * 0.1f;
    const Vec2 v2First = tray.GetSlotPosition(0, 0);
    EXPECT_NEAR(v2First.x, (w - q) + 20.0f + q - w * 0.5f, 1e-3f);
    EXPECT_NEAR(v2First.y, 420.0f - (h + 15.0f - h * 0.5f), 1e-3f);
    const Vec2 v2Odd = tray.GetSlotPosition(3, 6);
    EXPECT_NEAR(v2Odd.x, (w - q) * 4 + 20.0f + gx * 3 + q - w * 0.5f, 1e-3f);
    EXPECT_NEAR(v2Odd.y, 420.0f - ((h * 7 + 15.0f + gy * 6) - h * 0.5f + h * 0.5f), 1e-3f);
    EXPECT_EQ(tray.GetGrid()[3][6].v2Pos, v2Odd);
    // The slot grid stays inside the tray node.
    const Vec2 v2Last = tray.GetSlotPosition(20, 6);
    EXPECT_LT(v2Last.x + w * 0.5f, 700.0f);
    EXPECT_GT(v2Last.y - h * 0.5f, 0.0f);
}

TEST(TrayFit, VisitsNeighboursInTheirOrderAndSkipsThoseOutside)
{
    auto fnNeighbours = [](int c, int r)
    {
        std::vector<std::pair<int, int>> vec;
        TrayFit::ForEachTrayNeighbour(c, r, [&](int nc, int nr) { vec.emplace_back(nc, nr); });
        return vec;
    };
    EXPECT_EQ(fnNeighbours(4, 3), (std::vector<std::pair<int, int>>{{4, 2}, {5, 2}, {5, 3}, {4, 4}, {3, 3}, {3, 2}}));
    EXPECT_EQ(fnNeighbours(5, 3), (std::vector<std::pair<int, int>>{{5, 2}, {6, 3}, {6, 4}, {5, 4}, {4, 4}, {4, 3}}));
    EXPECT_EQ(fnNeighbours(0, 0), (std::vector<std::pair<int, int>>{{1, 0}, {0, 1}}));
    EXPECT_EQ(fnNeighbours(20, 6), (std::vector<std::pair<int, int>>{{20, 5}, {19, 6}, {19, 5}}));
}

TEST(TrayFit, CutsPiecesInByteOrderOfTheirCodesAndTrimsThem)
{
    // Codes 1, 2 and 10: the tray order is "1", "10", "2". Piece 10 lies in the odd map row 1 only.
    const LevelMap vecMap = {{"1", "1", "-1", "2"}, {"-1", "10", "-1", "2"}, {"-1", "-1", "-1", "2"}};
    const auto vecPieces = TrayFit::CutPieces(vecMap);
    ASSERT_EQ(vecPieces.size(), 3u);
    EXPECT_EQ(vecPieces[0].strCode, "1");
    EXPECT_EQ(vecPieces[1].strCode, "10");
    EXPECT_EQ(vecPieces[2].strCode, "2");
    EXPECT_EQ(vecPieces[0].vecGrid, (std::vector<std::vector<char>>{{1, 1}}));
    // A single odd row keeps the empty row before it, so the cell stays in an odd grid row; the single empty row
    // after it stays too.
    EXPECT_EQ(vecPieces[1].vecGrid, (std::vector<std::vector<char>>{{0}, {1}, {0}}));
    EXPECT_EQ(vecPieces[2].vecGrid, (std::vector<std::vector<char>>{{1}, {1}, {1}}));

    // Two leading empty rows go together; a shorter row counts as padded.
    tagTrayPiece piece = Piece("5", {{0, 0}, {0, 0}, {0, 0}, {0, 1}, {0}});
    TrayFit::TrimPiece(piece);
    EXPECT_EQ(piece.vecGrid, (std::vector<std::vector<char>>{{0}, {1}, {}}));
}

TEST(TrayFit, AnchorsAtTheFirstFreeSlotOfRowOneThenFollowsTheShape)
{
    TrayFit tray;
    // Grid rows 0 and 1 (even then odd): the second cell lies one map row on, same entry.
    ASSERT_TRUE(tray.LayoutButtom(Piece("1", {{1}, {1}}), 3));
    EXPECT_EQ(SlotsOf(tray, "1"), (std::set<std::pair<int, int>>{{0, 1}, {1, 1}}));
    // With margin 2 the next anchor is column 4, three steps away. The piece's grid starts in an odd row, so at an
    // even column its next cell (an even row, half a cell higher on the board) goes one slot up.
    ASSERT_TRUE(tray.LayoutButtom(Piece("2", {{0}, {1}, {1}}), 2));
    EXPECT_EQ(SlotsOf(tray, "2"), (std::set<std::pair<int, int>>{{4, 1}, {5, 0}}));
    EXPECT_EQ(tray.GetGrid()[5][0].nRow, 2);
    EXPECT_EQ(tray.GetGrid()[5][0].nCol, 0);
    EXPECT_EQ(tray.GetGrid()[5][0].strCode, "2");
    tray.ClearButtomLayoutFlag("2");
    EXPECT_TRUE(SlotsOf(tray, "2").empty());
    EXPECT_EQ(tray.GetGrid()[5][0].nRow, -1);
    // With margin 3 the same piece starts at column 5, odd like its first row: no shift.
    ASSERT_TRUE(tray.LayoutButtom(Piece("2", {{0}, {1}, {1}}), 3));
    EXPECT_EQ(SlotsOf(tray, "2"), (std::set<std::pair<int, int>>{{5, 1}, {6, 1}}));
}

TEST(TrayFit, KeepsTheMarginAndFallsBackFromThreeToTwoToOne)
{
    // Tall pieces (a whole map row each) fill the tray's height; how many fit side by side depends on the margin.
    auto fnTall = [](int n)
    {
        std::vector<tagTrayPiece> vec;
        for (int i = 0; i < n; ++i)
            vec.push_back(Piece(std::string(1, static_cast<char>('a' + i)), {{1, 1, 1, 1, 1, 1}}));
        return vec;
    };
    TrayFit tray;
    EXPECT_EQ(tray.LayoutPieces(fnTall(6)), 3);  // columns 0, 4, 8, 12, 16, 20
    EXPECT_EQ(tray.LayoutPieces(fnTall(7)), 2);  // columns 0, 3, ..., 18
    EXPECT_EQ(tray.LayoutPieces(fnTall(11)), 1); // columns 0, 2, ..., 20
    EXPECT_EQ(tray.LayoutPieces(fnTall(12)), 0);
    for (int c = 0; c < TrayFit::kColumns; ++c)
        for (int r = 0; r < TrayFit::kSlots; ++r)
            EXPECT_FALSE(tray.GetGrid()[c][r].bUsed);

    // CheckLayoutRound sees another piece within the depth, and never the piece's own cells.
    ASSERT_EQ(tray.LayoutPieces(fnTall(1)), 3);
    EXPECT_FALSE(tray.CheckLayoutRound("z", 3, 3, 3));
    EXPECT_TRUE(tray.CheckLayoutRound("z", 4, 3, 3));
    EXPECT_TRUE(tray.CheckLayoutRound("a", 1, 3, 3));
}

TEST(TrayFit, QuickSearchAgreesWithTheNeighbourWalk)
{
    LevelRandom random(99);
    for (int nCase = 0; nCase < 300; ++nCase)
    {
        TrayFit walk, quick;
        const int nMargin = random.Range(1, 3);
        for (int p = 0; p < 8; ++p)
        {
            // A random connected-or-not piece of up to 5 cells in a 3 x 3 grid.
            tagTrayPiece piece = Piece(std::to_string(p), std::vector<std::vector<char>>(3, std::vector<char>(3, 0)));
            const int nCells = random.Range(1, 5);
            for (int i = 0; i < nCells; ++i)
                piece.vecGrid[random.Range(0, 2)][random.Range(0, 2)] = 1;
            // Now and then a code that is already laid out comes again (its own slots do not block it).
            if (p > 0 && random.Range(0, 3) == 0) piece.strCode = "0";
            const bool bWalk = walk.LayoutButtom(piece, nMargin);
            const bool bQuick = quick.FindLayout(piece, nMargin);
            ASSERT_EQ(bWalk, bQuick) << "case " << nCase << " piece " << p;
            ASSERT_EQ(quick.FindLayout(piece, nMargin, true), bWalk);
            for (int c = 0; c < TrayFit::kColumns; ++c)
                for (int r = 0; r < TrayFit::kSlots; ++r)
                {
                    ASSERT_EQ(walk.GetGrid()[c][r].bUsed, quick.GetGrid()[c][r].bUsed);
                    ASSERT_EQ(walk.GetGrid()[c][r].nRow, quick.GetGrid()[c][r].nRow);
                    ASSERT_EQ(walk.GetGrid()[c][r].nCol, quick.GetGrid()[c][r].nCol);
                }
        }
    }
}
