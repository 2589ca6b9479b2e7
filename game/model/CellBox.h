#pragma once
// The box around a set of cell positions, all in one parent space: the board centres its playable cells in its
// node by it, a picked-up piece lifts above the finger by it, and the trays centre their pieces.

#include "engine/core/Math.h"
#include "game/model/Records.h"

class CellBox
{
public:
    void Add(Vec2 v2Position);
    // The positions of a piece's drawn cells (their sprites).
    void Add(const MoveGrid& grid);
    bool IsEmpty() const { return !m_bAny; }
    // (0, 0) while empty.
    Vec2 GetCentre() const;
    float GetHeight() const { return m_fMaxY - m_fMinY; }

private:
    bool m_bAny = false;
    float m_fMinX = 0.0f;
    float m_fMaxX = 0.0f;
    float m_fMinY = 0.0f;
    float m_fMaxY = 0.0f;
};
