// The puzzle tray: every piece is cut out of the level's own solution (the cells sharing a code), shrunk to the
// tray, and laid out on a hexagonal slot grid so that no two pieces touch. The slot grid is only a planning aid:
// once the pieces sit where it says, the drag and drop moves sprites alone.

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Sprite.h"
#include "game/model/CellBox.h"
#include "game/model/DataManager.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kTan30 = 0.57735026f;
constexpr int kZPieceCell = 5;
constexpr int kZPreview = 2;
constexpr int kZRestMarker = 0;
constexpr int kZTray = 5;
constexpr uint8_t kPreviewOpacity = 128;
// Margins tried in turn: free slots kept between two pieces.
constexpr int kMargins[] = {3, 2, 1};
// The centring passes move every piece by at most one slot each; a layout settles long before this many passes.
// The bound only guarantees that a pathological layout cannot keep the scene from being built.
constexpr int kMaxCentringPasses = 64;

bool HasAnyCell(const std::vector<tagBlockMoveData>& vecRow)
{
    return std::any_of(vecRow.begin(), vecRow.end(), [](const tagBlockMoveData& cell) { return cell.IsCell(); });
}

bool IsColumnEmpty(const MoveGrid& grid, size_t nColumn)
{
    return std::all_of(grid.begin(), grid.end(), [&](const std::vector<tagBlockMoveData>& vecRow) {
        return nColumn >= vecRow.size() || !vecRow[nColumn].IsCell();
    });
}

// The grid shrinks to the piece's bounding box, except that rows go two at a time: a row's parity decides its
// half-cell shift, and the piece must keep its shape when it is laid over the board again.
void TrimGrid(MoveGrid& grid)
{
    auto fnWidth = [&]() { return grid.empty() ? size_t{0} : grid.front().size(); };
    while (fnWidth() > 0 && IsColumnEmpty(grid, 0))
        for (auto& vecRow : grid)
            if (!vecRow.empty())
                vecRow.erase(vecRow.begin());
    while (fnWidth() > 0 && IsColumnEmpty(grid, fnWidth() - 1))
    {
        const size_t nLast = fnWidth() - 1;
        for (auto& vecRow : grid)
            if (nLast < vecRow.size())
                vecRow.erase(vecRow.begin() + static_cast<std::ptrdiff_t>(nLast));
    }
    while (grid.size() >= 2 && !HasAnyCell(grid[0]) && !HasAnyCell(grid[1]))
        grid.erase(grid.begin(), grid.begin() + 2);
    while (grid.size() >= 2 && !HasAnyCell(grid[grid.size() - 1]) && !HasAnyCell(grid[grid.size() - 2]))
        grid.erase(grid.end() - 2, grid.end());
}

// A sprite of the picture that keeps the cell size even if the picture is missing, so that a piece can always
// be seen as a hit area and picked up.
std::unique_ptr<Sprite> MakePieceSprite(const std::string& strPath, Size szFallback)
{
    std::unique_ptr<Sprite> pSprite = Sprite::Create(strPath);
    if (!pSprite)
    {
        pSprite = Sprite::Create();
        pSprite->SetContentSize(szFallback);
    }
    return pSprite;
}

} // namespace

Vec2 DataManager::GetTraySlotPosition(Size szTray, Size szCell, float fGapX, float fGapY, int c, int r)
{
    const float w = szCell.width;
    const float h = szCell.height;
    const float q = h * 0.5f * kTan30;
    const float x = ((w - q) * static_cast<float>(c + 1) + 20.0f + fGapX * static_cast<float>(c) + q) - w * 0.5f;
    const float y = szTray.height - ((h * static_cast<float>(r + 1) + 15.0f + fGapY * static_cast<float>(r)) -
                                     h * 0.5f + ((c % 2) != 0 ? h * 0.5f : 0.0f));
    return {x, y};
}

void DataManager::InitButtomBlock2(Node* pButtomNode)
{
    m_pButtomNode = pButtomNode;
    m_vecMoveBlock.clear();
    m_vecGridLayout.clear();
    m_nButtomMargin = 0;
    if (pButtomNode == nullptr)
    {
        LOG_ERROR("tray", "InitButtomBlock2: no tray node; the level has no pieces");
        return;
    }
    pButtomNode->SetLocalZOrder(kZTray);

    // Tray measurements: the cell scale is whichever of the width and the height limit is tighter.
    const Size szTray = pButtomNode->GetContentSize();
    const Size szPicture = PictureSize(m_strBlockImg[0]);
    const float fTargetW = (szTray.width - 40.0f) / 21.0f * (1.0f + kTan30 * kTan30);
    const float fTargetH = 2.0f * (szTray.height - 30.0f) / 13.0f;
    const float s = fTargetW / fTargetH <= szPicture.width / szPicture.height ? fTargetW / szPicture.width
                                                                                : fTargetH / szPicture.height;
    m_fButtomScale = s;
    const Size szCell(szPicture.width * s, szPicture.height * s);
    const float gx = s * m_fGapX;
    const float gy = s * m_fGapY;

    // The pieces, one per solution code, in byte order of their codes ("10" before "2").
    std::vector<std::string> vecCodes;
    size_t nWidth = 0;
    for (const auto& vecRow : m_vecMapBlock)
    {
        nWidth = std::max(nWidth, vecRow.size());
        for (const tagBlockData& cell : vecRow)
            if (!LevelText::IsFixedCode(cell.strCode) && !LevelText::IsVoidCode(cell.strCode) &&
                std::find(vecCodes.begin(), vecCodes.end(), cell.strCode) == vecCodes.end())
                vecCodes.push_back(cell.strCode);
    }
    std::sort(vecCodes.begin(), vecCodes.end());
    m_vecMoveBlock.reserve(vecCodes.size());
    for (size_t i = 0; i < vecCodes.size(); ++i)
    {
        MoveBlock piece;
        piece.first.strCode = vecCodes[i];
        piece.first.nColor = static_cast<int>(i % m_strBlockImg.size());
        m_vecMoveBlock.push_back(std::move(piece));
    }

    // Every piece's grid has the shape of the board; a shorter board row is padded with empty entries so that
    // one column index means the same column in every row.
    for (const auto& vecRow : m_vecMapBlock)
    {
        for (MoveBlock& piece : m_vecMoveBlock)
            piece.second.emplace_back(nWidth);
        for (size_t c = 0; c < vecRow.size(); ++c)
        {
            const tagBlockData& board = vecRow[c];
            if (!board.IsPlayable())
                continue;
            const auto it = std::lower_bound(vecCodes.begin(), vecCodes.end(), board.strCode);
            const size_t nPiece = static_cast<size_t>(it - vecCodes.begin());
            MoveBlock& piece = m_vecMoveBlock[nPiece];
            const std::string& strPicture = m_strBlockImg[static_cast<size_t>(piece.first.nColor)];

            std::unique_ptr<Sprite> pBlock = MakePieceSprite(strPicture, szPicture);
            pBlock->SetPosition(board.pTop->GetPosition() * s);
            pBlock->SetScale(s);
            std::unique_ptr<Sprite> pFind = MakePieceSprite(strPicture, szPicture);
            pFind->SetPosition(board.pTop->GetPosition());
            pFind->SetScale(board.pTop->GetScale());
            pFind->SetOpacity(kPreviewOpacity);
            pFind->SetVisible(false);

            tagBlockMoveData& cell = piece.second.back()[c];
            cell.pBlock = pButtomNode->AddChild(std::move(pBlock), kZPieceCell);
            cell.pFind = pButtomNode->AddChild(std::move(pFind), kZPreview);
        }
    }
    for (MoveBlock& piece : m_vecMoveBlock)
        TrimGrid(piece.second);

    m_vecGridLayout.assign(kTrayColumns, std::vector<tagGridLayout>(kTraySlots));
    for (int c = 0; c < kTrayColumns; ++c)
        for (int r = 0; r < kTraySlots; ++r)
            m_vecGridLayout[c][r].v2Pos = GetTraySlotPosition(szTray, szCell, gx, gy, c, r);

    auto fnFreeAll = [&]() {
        for (auto& vecColumn : m_vecGridLayout)
            for (tagGridLayout& slot : vecColumn)
                slot = tagGridLayout{-1, -1, std::string(), false, slot.v2Pos};
    };
    for (int nMargin : kMargins)
    {
        bool bAll = true;
        for (MoveBlock& piece : m_vecMoveBlock)
            if (!LayoutButtom(piece, nMargin))
            {
                bAll = false;
                break;
            }
        if (bAll)
        {
            m_nButtomMargin = nMargin;
            break;
        }
        fnFreeAll();
    }
    if (m_nButtomMargin == 0 && !m_vecMoveBlock.empty())
        LOG_INFO("tray", "pack %d level %d: the pieces do not fit apart; they start assembled", m_nPack, m_nLevel);

    CheckButtomCenter(szCell, gy);

    // Each piece goes to its slots: the cell recorded in its first slot lands exactly on that slot, the others
    // keep their places in the piece around it.
    std::vector<std::string> vecMoved;
    for (const auto& vecColumn : m_vecGridLayout)
    {
        for (const tagGridLayout& slot : vecColumn)
        {
            if (!slot.bUsed || std::find(vecMoved.begin(), vecMoved.end(), slot.strCode) != vecMoved.end())
                continue;
            vecMoved.push_back(slot.strCode);
            const auto it = std::find_if(m_vecMoveBlock.begin(), m_vecMoveBlock.end(),
                                         [&](const MoveBlock& piece) { return piece.first.strCode == slot.strCode; });
            if (it == m_vecMoveBlock.end() || slot.nRow < 0 || slot.nRow >= static_cast<int>(it->second.size()) ||
                slot.nCol < 0 || slot.nCol >= static_cast<int>(it->second[slot.nRow].size()))
                continue;
            const Sprite* pRecorded = it->second[slot.nRow][slot.nCol].pBlock;
            if (pRecorded == nullptr)
                continue;
            const Vec2 v2Shift = slot.v2Pos - pRecorded->GetPosition();
            for (auto& vecRow : it->second)
                for (tagBlockMoveData& cell : vecRow)
                    if (cell.IsCell())
                        cell.pBlock->SetPosition(cell.pBlock->GetPosition() + v2Shift);
        }
    }

    // The whole tray is centred in its node.
    CellBox box;
    for (const MoveBlock& piece : m_vecMoveBlock)
        box.Add(piece.second);
    const Vec2 v2Centre = Vec2(szTray.width * 0.5f, szTray.height * 0.5f) - box.GetCentre();

    for (MoveBlock& piece : m_vecMoveBlock)
        for (auto& vecRow : piece.second)
            for (tagBlockMoveData& cell : vecRow)
            {
                if (!cell.IsCell())
                    continue;
                cell.pBlock->SetPosition(cell.pBlock->GetPosition() + v2Centre);
                std::unique_ptr<Sprite> pSlot = MakeSprite("block/block_bg_3.png");
                pSlot->SetPosition(cell.pBlock->GetPosition());
                pSlot->SetScale(cell.pBlock->GetScale());
                cell.pSlot = pButtomNode->AddChild(std::move(pSlot), kZRestMarker);
            }
}

bool DataManager::LayoutButtom(MoveBlock& piece, int nMargin)
{
    const std::string& strCode = piece.first.strCode;
    const MoveGrid& grid = piece.second;
    if (m_vecGridLayout.size() != static_cast<size_t>(kTrayColumns))
        return false;
    auto fnInside = [](int c, int r) { return c >= 0 && c < kTrayColumns && r >= 0 && r < kTraySlots; };

    // Slot row 0 is never an anchor: a piece's first cell is its topmost in the first column, and most pieces
    // reach up from there.
    for (int r = 1; r < kTraySlots; ++r)
    {
        for (int c = 0; c < kTrayColumns; ++c)
        {
            if (m_vecGridLayout[c][r].bUsed)
                continue;
            bool bFirst = true;
            bool bFailed = false;
            int nPrevRow = 0, nPrevEntry = 0, nPrevColumn = 0, nPrevSlot = 0;
            for (size_t k = 0; k < grid.size() && !bFailed; ++k)
            {
                for (size_t e = 0; e < grid[k].size() && !bFailed; ++e)
                {
                    if (!grid[k][e].IsCell())
                        continue;
                    int nColumn = c;
                    int nSlot = r;
                    if (!bFirst)
                    {
                        // The same step as on the board: a piece row is a slot column, and moving by an odd number
                        // of columns changes the half-slot shift when the two parities differ.
                        const GridCell target = HexGrid::Translate(nPrevRow, nPrevEntry, nPrevColumn, nPrevSlot,
                                                                   static_cast<int>(k), static_cast<int>(e));
                        nColumn = target.nRow;
                        nSlot = target.nCol;
                        if (!fnInside(nColumn, nSlot) || m_vecGridLayout[nColumn][nSlot].bUsed)
                        {
                            bFailed = true;
                            break;
                        }
                    }
                    if (!CheckLayoutRound(strCode, nColumn, nSlot, nMargin))
                    {
                        bFailed = true;
                        break;
                    }
                    tagGridLayout& slot = m_vecGridLayout[nColumn][nSlot];
                    slot.nRow = static_cast<int>(k);
                    slot.nCol = static_cast<int>(e);
                    slot.strCode = strCode;
                    slot.bUsed = true;
                    bFirst = false;
                    nPrevRow = static_cast<int>(k);
                    nPrevEntry = static_cast<int>(e);
                    nPrevColumn = nColumn;
                    nPrevSlot = nSlot;
                }
            }
            if (!bFailed && !bFirst)
                return true;
            ClearButtomLayoutFlag(strCode);
        }
    }
    return false;
}

bool DataManager::CheckLayoutRound(const std::string& strCode, int c, int r, int nDepth) const
{
    if (m_vecGridLayout.size() != static_cast<size_t>(kTrayColumns))
        return true;
    const int p = c % 2;
    const int aColumn[6] = {c, c + 1, c + 1, c, c - 1, c - 1};
    const int aSlot[6] = {r - 1, r - 1 + p, r + p, r + 1, r + p, r - 1 + p};
    for (int i = 0; i < 6; ++i)
    {
        const int nc = aColumn[i];
        const int nr = aSlot[i];
        if (nc < 0 || nc >= kTrayColumns || nr < 0 || nr >= kTraySlots)
            continue;
        const tagGridLayout& slot = m_vecGridLayout[nc][nr];
        if (slot.bUsed && slot.strCode != strCode)
            return false;
        if (nDepth > 1 && !CheckLayoutRound(strCode, nc, nr, nDepth - 1))
            return false;
    }
    return true;
}

void DataManager::ClearButtomLayoutFlag(const std::string& strCode)
{
    for (auto& vecColumn : m_vecGridLayout)
        for (tagGridLayout& slot : vecColumn)
            if (slot.bUsed && slot.strCode == strCode)
            {
                slot.nRow = -1;
                slot.nCol = -1;
                slot.strCode.clear();
                slot.bUsed = false;
            }
}

void DataManager::CheckButtomCenter(Size szCell, float fGapY)
{
    const int nColumns = static_cast<int>(m_vecGridLayout.size());
    const float fStep = szCell.height + fGapY + szCell.height / 5.0f;
    if (fStep <= 0.0f)
        return;
    for (int nPass = 0; nPass < kMaxCentringPasses; ++nPass)
    {
        // The layout's vertical middle, and the pieces in the order their first slots come in.
        bool bAny = false;
        float fMin = 0.0f, fMax = 0.0f;
        std::vector<std::string> vecOrder;
        for (const auto& vecColumn : m_vecGridLayout)
            for (const tagGridLayout& slot : vecColumn)
            {
                if (!slot.bUsed)
                    continue;
                if (!bAny)
                {
                    fMin = fMax = slot.v2Pos.y;
                    bAny = true;
                }
                fMin = std::min(fMin, slot.v2Pos.y);
                fMax = std::max(fMax, slot.v2Pos.y);
                if (std::find(vecOrder.begin(), vecOrder.end(), slot.strCode) == vecOrder.end())
                    vecOrder.push_back(slot.strCode);
            }
        if (!bAny)
            return;
        const float yc = (fMin + fMax) * 0.5f;

        bool bMoved = false;
        for (const std::string& strCode : vecOrder)
        {
            float fPieceMin = 0.0f, fPieceMax = 0.0f;
            bool bFound = false;
            for (const auto& vecColumn : m_vecGridLayout)
                for (const tagGridLayout& slot : vecColumn)
                    if (slot.bUsed && slot.strCode == strCode)
                    {
                        if (!bFound)
                        {
                            fPieceMin = fPieceMax = slot.v2Pos.y;
                            bFound = true;
                        }
                        fPieceMin = std::min(fPieceMin, slot.v2Pos.y);
                        fPieceMax = std::max(fPieceMax, slot.v2Pos.y);
                    }
            if (!bFound)
                continue;
            // Slots are counted with halves rounded away from zero.
            const long f = std::lround(((fPieceMin + fPieceMax) * 0.5f - yc) / fStep);
            if (f == 0)
                continue;
            // Above the middle (y grows upwards) means one slot down the column, below it one slot up.
            const int nDir = f > 0 ? 1 : -1;

            bool bMayMove = true;
            for (int c = 0; c < nColumns && bMayMove; ++c)
                for (int r = 0; r < kTraySlots && bMayMove; ++r)
                {
                    const tagGridLayout& slot = m_vecGridLayout[c][r];
                    if (!slot.bUsed || slot.strCode != strCode)
                        continue;
                    const int nTo = r + nDir;
                    if (nTo < 0 || nTo >= kTraySlots)
                        bMayMove = false;
                    else if (m_vecGridLayout[c][nTo].bUsed && m_vecGridLayout[c][nTo].strCode != strCode)
                        bMayMove = false;
                    else if (!CheckLayoutRound(strCode, c, nTo, 1))
                        bMayMove = false;
                }
            if (!bMayMove)
                continue;

            // Column by column, the slot furthest along the way moves first, so every slot moves into a free one.
            for (int c = 0; c < nColumns; ++c)
            {
                auto& vecColumn = m_vecGridLayout[c];
                for (int i = 0; i < kTraySlots; ++i)
                {
                    const int r = nDir > 0 ? kTraySlots - 1 - i : i;
                    tagGridLayout& from = vecColumn[r];
                    if (!from.bUsed || from.strCode != strCode)
                        continue;
                    tagGridLayout& to = vecColumn[r + nDir];
                    std::swap(from.nRow, to.nRow);
                    std::swap(from.nCol, to.nCol);
                    std::swap(from.strCode, to.strCode);
                    std::swap(from.bUsed, to.bUsed);
                }
            }
            bMoved = true;
        }
        if (!bMoved)
            return;
    }
    LOG_WARN("tray", "pack %d level %d: the tray centring did not settle; the layout stays as it is", m_nPack,
             m_nLevel);
}
