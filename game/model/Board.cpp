// Building the board: one cell record per map entry, laid out on the hexagonal grid and centred on the playable
// cells. Puzzle boards draw a map row as a column; arcade boards draw it as a row of pointy-topped cells.

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Sprite.h"
#include "game/model/CellBox.h"
#include "game/model/DataManager.h"

#include <algorithm>

namespace
{
constexpr float kCos30 = 0.8660254f;
constexpr float kTan30 = 0.57735026f;
// Turns the flat-topped cell picture onto a point, so its height then runs along the row.
constexpr float kArcadeRotation = -90.0f;

Sprite* AddCellSprite(Node* pBoard, std::unique_ptr<Sprite> pSprite, Vec2 v2Pos, float fRotation, int nZ)
{
    pSprite->SetPosition(v2Pos);
    pSprite->SetRotation(fRotation);
    return pBoard->AddChild(std::move(pSprite), nZ);
}
} // namespace

// The map rows, the gaps and the game mode must be set before this call. A first pass places cells
// from the origin, a second moves them to the middle of the node. Only the records are cleared;
// sprites of an earlier board stay with their node.
void DataManager::InitMapBlock(Node* pMapNode)
{
    m_pMapNode = pMapNode;
    m_vecMapBlock.clear();
    if (pMapNode == nullptr)
    {
        LOG_ERROR("board", "InitMapBlock: no board node; the board stays empty");
        return;
    }

    const Size szCell = PictureSize("block/block_bg_3.png");
    const float w = szCell.width;
    const float h = szCell.height;
    // cos 30 times tan 30 is sin 30, so q is a quarter of the height: 17.5 for an 80 by 70
    // picture, leaving 62.5 as the row step before gaps.
    const float q = h * 0.5f * kCos30 * kTan30;
    const bool bArcade = m_nGameMode == kGameModeArcade;
    const float fRotation = bArcade ? kArcadeRotation : 0.0f;

    // In-row step, row step and the half-step start of odd rows, per orientation.
    const Vec2 v2InRow = bArcade ? Vec2(h + m_fGapX, 0.0f) : Vec2(0.0f, -(h + m_fGapY));
    // Neighbours in adjoining rows meet at a slant, so the gap counts only by its cosine. Arcade
    // rows go down (negative y), puzzle rows go right.
    const float fRowStep = bArcade ? -((w - q) + m_fGapY * kCos30) : (w - q) + m_fGapX * kCos30;
    // Half an in-row step: with the default gaps and a height of 70, 35.1 in arcade and -35.05
    // otherwise.
    const float fOddShift = bArcade ? h * 0.5f + m_fGapX * 0.5f : -h * 0.5f - m_fGapY * 0.5f;

    Vec2 v2Pen(0.0f, 0.0f);
    bool bOdd = false;
    for (const auto& vecCodes : m_vecMapRows)
    {
        std::vector<tagBlockData> vecRow;
        vecRow.reserve(vecCodes.size());
        for (const std::string& strCode : vecCodes)
        {
            tagBlockData cell;
            cell.strCode = strCode;
            // pTop stays null on a fixed cell, which keeps it out of the centring box below.
            if (LevelText::IsFixedCode(strCode))
            {
                cell.vecBack.push_back(AddCellSprite(pMapNode, MakeSprite("block/block_bg.png"), v2Pen, fRotation, -1));
                cell.pBottom = AddCellSprite(pMapNode, MakeSprite("block/block_fixed.png"), v2Pen, fRotation, 2);
                cell.vecBack.push_back(AddCellSprite(pMapNode, MakeSprite("block/block_bg_2.png"), v2Pen, fRotation, 1));
                cell.vecBack.push_back(AddCellSprite(pMapNode, MakeSprite("block/block_bg_1.png"), v2Pen, fRotation, 0));
            }
            else if (!LevelText::IsVoidCode(strCode))
            {
                cell.vecBack.push_back(AddCellSprite(pMapNode, MakeSprite("block/block_bg.png"), v2Pen, fRotation, -1));
                cell.pTop = AddCellSprite(pMapNode, MakeSprite("block/block_bg_3.png"), v2Pen, fRotation, 2);
                cell.pMiddle = AddCellSprite(pMapNode, MakeSprite("block/block_bg_2.png"), v2Pen, fRotation, 1);
                cell.pBottom = AddCellSprite(pMapNode, MakeSprite("block/block_bg_1.png"), v2Pen, fRotation, 0);
            }
            // Void cells get a record without sprites and still advance the pen, so row and column
            // here match m_vecMapRows.
            vecRow.push_back(std::move(cell));
            v2Pen += v2InRow;
        }
        m_vecMapBlock.push_back(std::move(vecRow));

        bOdd = !bOdd;
        if (bArcade)
        {
            v2Pen.y += fRowStep;
            // Set, not added, so the shift does not pile up: rows 0 and 2 start at 0, rows 1 and 3
            // at the half step.
            v2Pen.x = bOdd ? fOddShift : 0.0f;
        }
        else
        {
            v2Pen.x += fRowStep;
            v2Pen.y = bOdd ? fOddShift : 0.0f;
        }
    }

    // Centre the playable cells in the node; fixed cells and backgrounds move with them.
    CellBox box;
    for (const auto& vecRow : m_vecMapBlock)
        for (const tagBlockData& cell : vecRow)
            if (cell.pTop != nullptr)
                box.Add(cell.pTop->GetPosition());
    const Size szNode = pMapNode->GetContentSize();
    // With no playable cell the centre is (0, 0) and the offset is half the node. If the positions
    // span x 0 to 280 in a node 600 wide, the x offset is 300 - 140 = 160.
    const Vec2 v2Offset = Vec2(szNode.width * 0.5f, szNode.height * 0.5f) - box.GetCentre();
    auto shift = [&](Sprite* pSprite) {
        if (pSprite != nullptr)
            pSprite->SetPosition(pSprite->GetPosition() + v2Offset);
    };
    for (auto& vecRow : m_vecMapBlock)
    {
        for (tagBlockData& cell : vecRow)
        {
            shift(cell.pTop);
            shift(cell.pMiddle);
            shift(cell.pBottom);
            for (Sprite* pBack : cell.vecBack)
                shift(pBack);
        }
    }
}
