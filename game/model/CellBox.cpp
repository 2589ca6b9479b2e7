/*
 * Grows a box over positions one at a time and gives its midpoint. The first position sets all
 * four edges, so the zero defaults never count: (100, 50) and (180, 90) give the centre (140, 70).
 */
#include "game/model/CellBox.h"

#include "engine/core/Sprite.h"

#include <algorithm>

void CellBox::Add(Vec2 v2Position)
{
    if (!m_bAny)
    {
        m_fMinX = m_fMaxX = v2Position.x;
        m_fMinY = m_fMaxY = v2Position.y;
        m_bAny = true;
        return;
    }
    m_fMinX = std::min(m_fMinX, v2Position.x);
    m_fMaxX = std::max(m_fMaxX, v2Position.x);
    m_fMinY = std::min(m_fMinY, v2Position.y);
    m_fMaxY = std::max(m_fMaxY, v2Position.y);
}

// Entries that are not cells are skipped before pBlock is read.
void CellBox::Add(const MoveGrid& grid)
{
    for (const auto& vecRow : grid)
        for (const tagBlockMoveData& cell : vecRow)
            if (cell.IsCell())
                Add(cell.pBlock->GetPosition());
}

Vec2 CellBox::GetCentre() const
{
    return Vec2((m_fMinX + m_fMaxX) * 0.5f, (m_fMinY + m_fMaxY) * 0.5f);
}
