// Cutting the pieces out of the solution, their pictures, the trimmed grids, the slot layout with its margin
// fallbacks, the centring passes and the final sprites in the tray.

#include "PuzzleFixture.h"

#include <cmath>
#include <tuple>

using namespace PuzzleTest;

namespace
{
std::vector<std::pair<int, int>> CellsOf(const MoveGrid& grid)
{
    std::vector<std::pair<int, int>> vec;
    for (size_t i = 0; i < grid.size(); ++i)
        for (size_t j = 0; j < grid[i].size(); ++j)
            if (grid[i][j].IsCell())
                vec.emplace_back(static_cast<int>(i), static_cast<int>(j));
    return vec;
}

std::vector<std::string> PicturesOf(const MoveGrid& grid, bool bPreview)
{
    std::vector<std::string> vec;
    for (const auto& vecRow : grid)
        for (const tagBlockMoveData& cell : vecRow)
            if (cell.IsCell())
                vec.push_back((bPreview ? cell.pFind : cell.pBlock)->GetPicturePath());
    return vec;
}
} // namespace

class PuzzleTrayTest : public PuzzleFixture
{
};

TEST_F(PuzzleTrayTest, PiecesComeInByteOrderOfTheirCodesAndTheColoursWrapAfterTen)
{
    // "10" sorts between "1" and "2", so it is piece 1 and wears the second picture.
    StartPuzzle("1;10;2");
    ASSERT_EQ(Data().m_vecMoveBlock.size(), 3u);
    const char* aszCodes[] = {"1", "10", "2"};
    for (int n = 0; n < 3; ++n)
    {
        const MoveBlock& piece = Data().m_vecMoveBlock[n];
        EXPECT_EQ(piece.first.strCode, aszCodes[n]);
        EXPECT_EQ(piece.first.nColor, n);
        EXPECT_FALSE(piece.first.bPlaced);
        const std::string strPicture = "block/block_" + std::to_string(n + 1) + ".png";
        EXPECT_EQ(PicturesOf(piece.second, false), std::vector<std::string>{strPicture}) << n;
        EXPECT_EQ(PicturesOf(piece.second, true), std::vector<std::string>{strPicture}) << n;
    }

    // Eleven pieces: the eleventh (code "9" in byte order) starts the pictures over.
    StartPuzzle("1;2;3;4;5;6;7;8;9;10;11");
    ASSERT_EQ(Data().m_vecMoveBlock.size(), 11u);
    EXPECT_EQ(Data().m_vecMoveBlock[10].first.strCode, "9");
    EXPECT_EQ(PicturesOf(Data().m_vecMoveBlock[10].second, false), std::vector<std::string>{"block/block_1.png"});
    EXPECT_EQ(PicturesOf(Data().m_vecMoveBlock[10].second, true), std::vector<std::string>{"block/block_1.png"});
    EXPECT_EQ(Data().m_vecMoveBlock[9].first.nColor, 9);
    EXPECT_EQ(Data().m_vecMoveBlock[10].first.nColor, 0);
}

TEST_F(PuzzleTrayTest, GridsAreTrimmedToTheirPieceKeepingRowParity)
{
    // a: row 0; c: row 2 (even); b: one cell of row 3 (odd).
    StartPuzzle("a;a;0,0;0;0,0;c;c,0;b;0");
    ASSERT_EQ(Data().m_vecMoveBlock.size(), 3u);
    struct Case
    {
        const char* szCode;
        size_t nRows;
        size_t nEntries;
        std::vector<std::pair<int, int>> vecCells;
    } cases[] = {
        // Rows 2 and 3 go together; the last column goes.
        {"a", 2, 2, {{0, 0}, {0, 1}}},
        // Rows 0 and 1 go together, row 2 stays before the odd row 3: the cell remains in an odd grid row.
        {"b", 2, 1, {{1, 0}}},
        // Leading rows go in a pair; a single empty row after the piece stays.
        {"c", 2, 2, {{0, 0}, {0, 1}}},
    };
    for (size_t n = 0; n < 3; ++n)
    {
        const Case& c = cases[n];
        const MoveBlock& piece = Data().m_vecMoveBlock[n];
        ASSERT_EQ(piece.first.strCode, c.szCode);
        ASSERT_EQ(piece.second.size(), c.nRows) << c.szCode;
        for (const auto& vecRow : piece.second)
            EXPECT_EQ(vecRow.size(), c.nEntries) << c.szCode;
        EXPECT_EQ(CellsOf(piece.second), c.vecCells) << c.szCode;
    }

    // A piece keeps its shape in the tray: its cells lie as on the board, scaled.
    const float s = Data().m_fButtomScale;
    for (const MoveBlock& piece : Data().m_vecMoveBlock)
    {
        std::vector<Vec2> vecBoard;
        for (const auto& vecRow : Data().m_vecMapBlock)
            for (const tagBlockData& cell : vecRow)
                if (cell.IsPlayable() && cell.strCode == piece.first.strCode)
                    vecBoard.push_back(cell.pTop->GetPosition());
        std::vector<Vec2> vecTray;
        for (const auto& vecRow : piece.second)
            for (const tagBlockMoveData& cell : vecRow)
                if (cell.IsCell())
                    vecTray.push_back(cell.pBlock->GetPosition());
        ASSERT_EQ(vecBoard.size(), vecTray.size());
        for (size_t i = 1; i < vecTray.size(); ++i)
        {
            const Vec2 v2Expected = (vecBoard[i] - vecBoard[0]) * s;
            EXPECT_NEAR(vecTray[i].x - vecTray[0].x, v2Expected.x, 1e-3f);
            EXPECT_NEAR(vecTray[i].y - vecTray[0].y, v2Expected.y, 1e-3f);
        }
    }
}

TEST_F(PuzzleTrayTest, ScaleIsTheTighterOfTheWidthAndHeightLimits)
{
    const float fTan2 = 0.57735026f * 0.57735026f;
    struct Case
    {
        Size szTray;
        float fScale;
    } cases[] = {
        {{700.0f, 420.0f}, (700.0f - 40.0f) / 21.0f * (1.0f + fTan2) / 80.0f}, // width limits
        {{700.0f, 200.0f}, 2.0f * (200.0f - 30.0f) / 13.0f / 70.0f},            // height limits
    };
    for (const Case& c : cases)
    {
        StartPuzzle("1;1,2;2", c.szTray);
        EXPECT_NEAR(Data().m_fButtomScale, c.fScale, 1e-5f) << c.szTray.height;
        for (const MoveBlock& piece : Data().m_vecMoveBlock)
            for (const auto& vecRow : piece.second)
                for (const tagBlockMoveData& cell : vecRow)
                    if (cell.IsCell())
                    {
                        EXPECT_FLOAT_EQ(cell.pBlock->GetScale(), c.fScale);
                        EXPECT_FLOAT_EQ(cell.pSlot->GetScale(), c.fScale);
                    }
    }
}

TEST_F(PuzzleTrayTest, MarginFallsBackFromThreeToTwoToOneToAssembled)
{
    // Straight pieces of six cells each fill slots 1 to 6 of one column (slot 0 is never an anchor), so the
    // number of pieces decides which margin still fits into 21 columns.
    struct Case
    {
        int nPieces;
        int nMargin;
        std::vector<int> vecColumns; // the column of each piece, in piece order
    } cases[] = {
        {6, 3, {0, 4, 8, 12, 16, 20}},
        {7, 2, {0, 3, 6, 9, 12, 15, 18}},
        {11, 1, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20}},
        {12, 0, {}},
    };
    for (const Case& c : cases)
    {
        StartPuzzle(Stripes(c.nPieces, 6));
        ASSERT_EQ(static_cast<int>(Data().m_vecMoveBlock.size()), c.nPieces);
        EXPECT_EQ(Data().m_nButtomMargin, c.nMargin) << c.nPieces << " pieces";
        if (c.nMargin == 0)
        {
            EXPECT_EQ(UsedSlots(), 0);
            continue;
        }
        EXPECT_GE(MinPieceDistance(), c.nMargin + 1);
        for (int n = 0; n < c.nPieces; ++n)
        {
            const std::vector<SlotRef> vecSlots = SlotsOf(Data().m_vecMoveBlock[n].first.strCode);
            ASSERT_EQ(vecSlots.size(), 6u);
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ(vecSlots[i], (SlotRef{c.vecColumns[n], i + 1})) << c.nPieces << " pieces, piece " << n;
        }
    }
}

TEST_F(PuzzleTrayTest, WithNoRoomThePiecesStartAssembledAsTheSolutionScaledAndCentred)
{
    // A straight piece of seven cells never fits: its anchor cannot be in slot 0.
    for (const std::string& strLine : {Stripes(12, 6), std::string("1;1;1;1;1;1;1,2;2;2;2;2;2;2")})
    {
        StartPuzzle(strLine);
        EXPECT_EQ(Data().m_nButtomMargin, 0) << strLine;
        EXPECT_EQ(UsedSlots(), 0);
        const float s = Data().m_fButtomScale;
        bool bFirst = true;
        Vec2 v2Offset;
        float fMinX = 1e9f, fMaxX = -1e9f, fMinY = 1e9f, fMaxY = -1e9f;
        for (const MoveBlock& piece : Data().m_vecMoveBlock)
        {
            const GridCell first = [&] {
                for (size_t r = 0; r < Data().m_vecMapBlock.size(); ++r)
                    for (size_t c = 0; c < Data().m_vecMapBlock[r].size(); ++c)
                        if (Data().m_vecMapBlock[r][c].strCode == piece.first.strCode)
                            return GridCell{static_cast<int>(r), static_cast<int>(c)};
                return GridCell{};
            }();
            int nIndex = 0;
            for (const auto& vecRow : piece.second)
                for (const tagBlockMoveData& cell : vecRow)
                {
                    if (!cell.IsCell())
                        continue;
                    // Straight pieces: cell nIndex of the piece is entry nIndex of its map row.
                    const Vec2 v2Board = Data().m_vecMapBlock[first.nRow][first.nCol + nIndex].pTop->GetPosition();
                    const Vec2 v2Tray = cell.pBlock->GetPosition();
                    if (bFirst)
                    {
                        v2Offset = v2Tray - v2Board * s;
                        bFirst = false;
                    }
                    EXPECT_NEAR(v2Tray.x, v2Board.x * s + v2Offset.x, 1e-3f);
                    EXPECT_NEAR(v2Tray.y, v2Board.y * s + v2Offset.y, 1e-3f);
                    fMinX = std::min(fMinX, v2Tray.x);
                    fMaxX = std::max(fMaxX, v2Tray.x);
                    fMinY = std::min(fMinY, v2Tray.y);
                    fMaxY = std::max(fMaxY, v2Tray.y);
                    ++nIndex;
                }
        }
        EXPECT_NEAR((fMinX + fMaxX) * 0.5f, kTraySize.width * 0.5f, 1e-3f);
        EXPECT_NEAR((fMinY + fMaxY) * 0.5f, kTraySize.height * 0.5f, 1e-3f);
    }
}

TEST_F(PuzzleTrayTest, AnchorsGoAlongSlotRowOneFirstAndRejectCellsOffTheGridOrOnTakenSlots)
{
    // Pieces: "1" a straight six (one map row), "2" one cell, "3" two cells in neighbouring map rows.
    StartPuzzle("1;1;1;1;1;1,2;-1;-1;-1;-1;-1,3;-1;-1;-1;-1;-1,3;-1;-1;-1;-1;-1");
    ASSERT_EQ(Data().m_vecMoveBlock.size(), 3u);
    auto fnClear = [&] {
        for (const MoveBlock& piece : Data().m_vecMoveBlock)
            Data().ClearButtomLayoutFlag(piece.first.strCode);
        Data().ClearButtomLayoutFlag("x");
        ASSERT_EQ(UsedSlots(), 0);
    };
    auto fnBlock = [&](int c, int r) {
        tagGridLayout& slot = Data().m_vecGridLayout[c][r];
        slot.bUsed = true;
        slot.strCode = "x";
        slot.nRow = 0;
        slot.nCol = 0;
    };
    MoveBlock& straight = Data().m_vecMoveBlock[0];
    MoveBlock& single = Data().m_vecMoveBlock[1];
    MoveBlock& pair = Data().m_vecMoveBlock[2];

    // Free grid: the single cell anchors on slot row 1, not 0.
    fnClear();
    ASSERT_TRUE(Data().LayoutButtom(single, 1));
    EXPECT_EQ(SlotsOf("2"), (std::vector<SlotRef>{{0, 1}}));

    // A blocker on (0, 0) rules out (0, 1); (1, 1) on slot row 1 comes before (0, 2) on slot row 2.
    fnClear();
    fnBlock(0, 0);
    ASSERT_TRUE(Data().LayoutButtom(single, 1));
    EXPECT_EQ(SlotsOf("2"), (std::vector<SlotRef>{{1, 1}}));

    // A blocker at the bottom of column 0: the straight piece's last cell would land on it, in column 1 next to
    // it; column 2 is the first that works. Anchors on slot rows 2 to 6 would put cells off the grid.
    fnClear();
    fnBlock(0, 6);
    ASSERT_TRUE(Data().LayoutButtom(straight, 1));
    const std::vector<SlotRef> vecStraight = SlotsOf("1");
    ASSERT_EQ(vecStraight.size(), 6u);
    EXPECT_EQ(vecStraight.front(), (SlotRef{2, 1}));
    EXPECT_EQ(vecStraight.back(), (SlotRef{2, 6}));
    // The recorded piece cells are the grid's.
    EXPECT_EQ(Data().m_vecGridLayout[2][1].nRow, 0);
    EXPECT_EQ(Data().m_vecGridLayout[2][1].nCol, 0);
    EXPECT_EQ(Data().m_vecGridLayout[2][6].nCol, 5);

    // Blockers on slot row 1 of every even column: the straight piece has no anchor left at all and leaves
    // nothing behind.
    fnClear();
    for (int c = 0; c < DataManager::kTrayColumns; c += 2)
        fnBlock(c, 1);
    EXPECT_FALSE(Data().LayoutButtom(straight, 1));
    EXPECT_TRUE(SlotsOf("1").empty());

    // The half-slot shift: from an even column the next map row's cell sits in the same slot of the next column,
    // from an odd column one slot further down (the odd columns hang half a slot lower).
    fnClear();
    ASSERT_TRUE(Data().LayoutButtom(pair, 1));
    EXPECT_EQ(SlotsOf("3"), (std::vector<SlotRef>{{0, 1}, {1, 1}}));
    // Column 0 taken: column 1 touches it everywhere, so the pair starts in column 2, even again.
    fnClear();
    for (int r = 0; r < DataManager::kTraySlots; ++r)
        fnBlock(0, r);
    ASSERT_TRUE(Data().LayoutButtom(pair, 1));
    EXPECT_EQ(SlotsOf("3"), (std::vector<SlotRef>{{2, 1}, {3, 1}}));
    fnClear();
    for (int r = 0; r < DataManager::kTraySlots; ++r)
    {
        fnBlock(0, r);
        fnBlock(1, r);
    }
    // Columns 0 and 1 taken: it starts in the odd column 3, and its second cell goes one slot lower.
    ASSERT_TRUE(Data().LayoutButtom(pair, 1));
    EXPECT_EQ(SlotsOf("3"), (std::vector<SlotRef>{{3, 1}, {4, 2}}));
}

TEST_F(PuzzleTrayTest, CheckLayoutRoundLooksAsManyStepsAsItsDepth)
{
    StartPuzzle("1");
    Data().ClearButtomLayoutFlag("1");
    tagGridLayout& slot = Data().m_vecGridLayout[10][3];
    slot.bUsed = true;
    slot.strCode = "x";
    struct Case
    {
        int c, r, nDepth;
        bool bClear;
    } cases[] = {
        {10, 4, 1, false}, {10, 5, 1, true}, {10, 5, 2, false}, {10, 6, 2, true}, {10, 6, 3, false},
        {11, 3, 1, false}, {11, 4, 1, true}, {12, 3, 1, true},  {12, 3, 2, false}, {13, 3, 2, true},
        {13, 3, 3, false}, {14, 3, 3, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Data().CheckLayoutRound("1", c.c, c.r, c.nDepth), c.bClear) << c.c << "," << c.r << " d" << c.nDepth;
    // Its own code never counts as a neighbour.
    EXPECT_TRUE(Data().CheckLayoutRound("x", 10, 4, 3));
}

TEST_F(PuzzleTrayTest, CentringMovesPiecesOneSlotPerPassTowardsTheMiddle)
{
    StartPuzzle("1;1;1;1;1;1,2;-1;-1;-1;-1;-1,3;-1;-1;-1;-1;-1");
    const float s = Data().m_fButtomScale;
    const Size szCell(80.0f * s, 70.0f * s);
    const float gy = 0.1f * s;
    auto fnSet = [&](const std::vector<std::tuple<std::string, int, int>>& vecSlots) {
        for (const MoveBlock& piece : Data().m_vecMoveBlock)
            Data().ClearButtomLayoutFlag(piece.first.strCode);
        int nEntry = 0;
        for (const auto& [strCode, c, r] : vecSlots)
        {
            tagGridLayout& slot = Data().m_vecGridLayout[c][r];
            slot.bUsed = true;
            slot.strCode = strCode;
            slot.nRow = 0;
            slot.nCol = strCode == "1" ? nEntry++ : 0;
        }
    };
    std::vector<std::tuple<std::string, int, int>> vecStraight;
    for (int r = 1; r <= 6; ++r)
        vecStraight.emplace_back("1", 0, r);

    struct Case
    {
        std::vector<std::tuple<std::string, int, int>> vecExtra;
        std::vector<SlotRef> vecTwo;   // where piece "2" ends
        std::vector<SlotRef> vecThree; // where piece "3" ends
    } cases[] = {
        // Two and a half slots above the middle: down twice, then it stays half a slot off.
        {{{"2", 4, 1}}, {{4, 3}}, {}},
        {{{"2", 4, 6}}, {{4, 4}}, {}},
        // A piece below keeps it from coming closer than one free slot.
        {{{"2", 4, 1}, {"3", 4, 3}}, {{4, 1}}, {{4, 3}}},
    };
    for (const Case& c : cases)
    {
        auto vecSlots = vecStraight;
        vecSlots.insert(vecSlots.end(), c.vecExtra.begin(), c.vecExtra.end());
        fnSet(vecSlots);
        Data().CheckButtomCenter(szCell, gy);
        EXPECT_EQ(SlotsOf("2"), c.vecTwo);
        EXPECT_EQ(SlotsOf("3"), c.vecThree);
        // The tall piece already sits in the middle and the piece cells travel with their slots.
        ASSERT_EQ(SlotsOf("1").size(), 6u);
        EXPECT_EQ(SlotsOf("1").front(), (SlotRef{0, 1}));
        for (int r = 1; r <= 6; ++r)
            EXPECT_EQ(Data().m_vecGridLayout[0][r].nCol, r - 1);
        EXPECT_EQ(UsedSlots(), static_cast<int>(vecSlots.size()));
    }

    // An empty layout stays empty.
    fnSet({});
    Data().CheckButtomCenter(szCell, gy);
    EXPECT_EQ(UsedSlots(), 0);
}

TEST_F(PuzzleTrayTest, PiecesRestOnTheirSlotsWithMarkersAndHiddenPreviews)
{
    StartPuzzle("1;1;2,1;3;2,3;3;2");
    ASSERT_EQ(Data().m_nButtomMargin, 3);
    EXPECT_EQ(Data().m_pButtomNode, m_pTray);
    EXPECT_EQ(m_pTray->GetLocalZOrder(), 5);
    ASSERT_EQ(Data().m_vecGridLayout.size(), 21u);
    for (const auto& vecColumn : Data().m_vecGridLayout)
        ASSERT_EQ(vecColumn.size(), 7u);

    // Each piece's first slot holds exactly the piece cell it records, the other cells around it; then the
    // whole tray moved by one vector to centre it.
    Vec2 v2Shift;
    bool bShift = false;
    for (const MoveBlock& piece : Data().m_vecMoveBlock)
    {
        const std::vector<SlotRef> vecSlots = SlotsOf(piece.first.strCode);
        ASSERT_FALSE(vecSlots.empty());
        const tagGridLayout& slot = Data().m_vecGridLayout[vecSlots[0].nColumn][vecSlots[0].nSlot];
        const Vec2 v2Cell = piece.second[slot.nRow][slot.nCol].pBlock->GetPosition();
        if (!bShift)
        {
            v2Shift = v2Cell - slot.v2Pos;
            bShift = true;
        }
        EXPECT_NEAR(v2Cell.x - slot.v2Pos.x, v2Shift.x, 1e-3f);
        EXPECT_NEAR(v2Cell.y - slot.v2Pos.y, v2Shift.y, 1e-3f);
    }

    float fMinX = 1e9f, fMaxX = -1e9f, fMinY = 1e9f, fMaxY = -1e9f;
    for (const MoveBlock& piece : Data().m_vecMoveBlock)
        for (const auto& vecRow : piece.second)
            for (const tagBlockMoveData& cell : vecRow)
            {
                if (!cell.IsCell())
                {
                    EXPECT_EQ(cell.pSlot, nullptr);
                    EXPECT_EQ(cell.pFind, nullptr);
                    continue;
                }
                EXPECT_EQ(cell.pBlock->GetParent(), m_pTray);
                EXPECT_EQ(cell.pBlock->GetLocalZOrder(), 5);
                ASSERT_NE(cell.pSlot, nullptr);
                EXPECT_EQ(cell.pSlot->GetParent(), m_pTray);
                EXPECT_EQ(cell.pSlot->GetLocalZOrder(), 0);
                EXPECT_EQ(cell.pSlot->GetPicturePath(), "block/block_bg_3.png");
                EXPECT_EQ(cell.pSlot->GetPosition(), cell.pBlock->GetPosition());
                ASSERT_NE(cell.pFind, nullptr);
                EXPECT_FALSE(cell.pFind->IsVisible());
                EXPECT_EQ(cell.pFind->GetOpacity(), 128);
                EXPECT_EQ(cell.pFind->GetLocalZOrder(), 2);
                EXPECT_EQ(cell.nRow, -1);
                const Vec2 v = cell.pBlock->GetPosition();
                fMinX = std::min(fMinX, v.x);
                fMaxX = std::max(fMaxX, v.x);
                fMinY = std::min(fMinY, v.y);
                fMaxY = std::max(fMaxY, v.y);
            }
    EXPECT_NEAR((fMinX + fMaxX) * 0.5f, 350.0f, 1e-3f);
    EXPECT_NEAR((fMinY + fMaxY) * 0.5f, 210.0f, 1e-3f);
}

TEST_F(PuzzleTrayTest, ASecondLevelStartsFromAnEmptyTray)
{
    StartPuzzle(Stripes(7, 6));
    ASSERT_EQ(Data().m_nButtomMargin, 2);
    StartPuzzle("1;2");
    EXPECT_EQ(Data().m_vecMoveBlock.size(), 2u);
    EXPECT_EQ(UsedSlots(), 2);
    EXPECT_EQ(Data().m_nButtomMargin, 3);
    // No tray node: no pieces and no crash.
    Data().InitButtomBlock2(nullptr);
    EXPECT_TRUE(Data().m_vecMoveBlock.empty());
    EXPECT_EQ(Data().m_pButtomNode, nullptr);
}
