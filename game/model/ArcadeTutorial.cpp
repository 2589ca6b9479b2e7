// The three guided steps of the first arcade games: pre-placed cells, four marked target cells, the tutorial
// piece in the middle slot, and the overlay's windows and pointing hand.

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Sprite.h"
#include "game/app/ScreenMetrics.h"
#include "game/model/DataManager.h"
#include "game/ui/TutorialDlg.h"

#include <algorithm>
#include <array>

namespace
{
// The one code written both to the target cells and to the middle piece. Cells and pieces are
// matched by equal strCode, as ShowTips does, so the two must stay the same.
constexpr const char* kTutorialMark = "123";
constexpr int kZPreplaced = 4;

struct TutorialStep
{
    int nShape;
    std::vector<GridCell> vecPreplaced;
    std::array<GridCell, 4> arrTargets;
};

// Built on the first call and kept for the whole run, so LoadTutorial may hold a reference into
// it. In each step the four targets close the gaps in lines of preplaced cells: step 0 fills
// columns 0 to 7 of row 3 and 0 to 8 of row 4, step 1 two diagonals, step 2 four. Steps 1 and 2
// share shape 6 on different row parities: moving the anchor from (3, 4) to (2, 4) takes (4, 4) to
// (3, 3), the extra column coming from HexGrid's half-cell shift.
const std::array<TutorialStep, 3>& Steps()
{
    static const std::array<TutorialStep, 3> s_steps = {{
        {0,
         {{3, 0}, {3, 1}, {3, 4}, {3, 5}, {3, 6}, {3, 7}, {4, 0}, {4, 1}, {4, 2}, {4, 5}, {4, 6}, {4, 7}, {4, 8}},
         {{{3, 2}, {3, 3}, {4, 3}, {4, 4}}}},
        {6,
         {{0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}, {2, 4}, {3, 3}, {5, 5}, {6, 5}, {6, 6}, {7, 5}, {7, 6}, {8, 6}},
         {{{3, 4}, {4, 4}, {4, 5}, {5, 4}}}},
        {6,
         {{0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}, {4, 5}, {5, 4}, {5, 5}, {6, 5}, {6, 6}, {7, 5}, {7, 6}, {8, 6},
          {0, 5}, {0, 6}, {1, 4}, {1, 5}, {2, 5}, {4, 3}, {5, 2}, {5, 3}, {6, 2}, {6, 3}, {7, 1}, {7, 2}, {8, 2}},
         {{{2, 4}, {3, 3}, {3, 4}, {4, 4}}}},
    }};
    return s_steps;
}
} // namespace

// Needs the board cells, their top sprites and the movable pieces in place beforehand. Without an
// overlay the cells and the piece are still prepared, and just the windows and the hand are left
// out.
void DataManager::LoadTutorial(int nStep)
{
    if (nStep < 0 || nStep >= static_cast<int>(Steps().size()) || m_pMapNode == nullptr)
    {
        LOG_WARN("arcade", "LoadTutorial(%d): no such step or no board", nStep);
        return;
    }
    const TutorialStep& step = Steps()[nStep];
    TutorialDlg* pOverlay = nullptr;
    // A child named "clip" of another type also gives null here and counts as no overlay.
    if (m_pCallBackTarget != nullptr)
        pOverlay = dynamic_cast<TutorialDlg*>(m_pCallBackTarget->GetChildByName("clip"));
    // The overlay's windows are placed around the centre of the screen it was built for.
    const Vec2 v2Half =
        pOverlay != nullptr ? pOverlay->GetHalfScreen() : Vec2(0.5f * g_szScreen.width, 0.5f * g_szScreen.height);
    // Checks the column against its own row, since rows may differ in length. Null for a cell the
    // board lacks or that is not playable, which callers skip.
    auto cellAt = [&](GridCell p) -> tagBlockData* {
        if (p.nRow < 0 || p.nRow >= static_cast<int>(m_vecMapBlock.size()) || p.nCol < 0 ||
            p.nCol >= static_cast<int>(m_vecMapBlock[p.nRow].size()) || !m_vecMapBlock[p.nRow][p.nCol].IsPlayable())
            return nullptr;
        return &m_vecMapBlock[p.nRow][p.nCol];
    };

    for (size_t r = 0; r < m_vecMapBlock.size(); ++r)
    {
        for (size_t c = 0; c < m_vecMapBlock[r].size(); ++c)
        {
            const GridCell p{static_cast<int>(r), static_cast<int>(c)};
            if (std::find(step.vecPreplaced.begin(), step.vecPreplaced.end(), p) == step.vecPreplaced.end())
                continue;
            tagBlockData* pCell = cellAt(p);
            if (pCell == nullptr)
                continue;
            std::unique_ptr<Sprite> pSprite = MakeSprite(m_strArcadeBlockImg[0]);
            pSprite->SetPosition(pCell->pTop->GetPosition());
            pSprite->SetRotation(pCell->pTop->GetRotation());
            pCell->pFill = m_pMapNode->AddChild(std::move(pSprite), kZPreplaced);
            pCell->bFilled = true;
            // Colour 0 goes with picture 0 used for the sprite above; change them together.
            pCell->nColor = 0;
        }
    }

    Vec2 v2HandTo;
    for (const GridCell& p : step.arrTargets)
    {
        tagBlockData* pCell = cellAt(p);
        if (pCell == nullptr)
            continue;
        pCell->strCode = kTutorialMark;
        // Cell positions are in the map node's space, window positions count from the screen
        // centre. A cell at world (400, 700) with a half screen of (360, 640) gets its window at
        // (40, 60).
        const Vec2 v2Pos = m_pMapNode->ConvertToWorldSpace(pCell->pTop->GetPosition()) - v2Half;
        // Overwritten on each pass, so the hand ends beside the last target found on the board,
        // (4, 4) in step 0.
        v2HandTo = v2Pos + Vec2(60.0f, -20.0f);
        if (pOverlay == nullptr)
            continue;
        std::unique_ptr<Sprite> pWindow = MakeSprite(m_strArcadeBlockImg[0]);
        pWindow->SetPosition(v2Pos);
        pWindow->SetRotation(pCell->pTop->GetRotation());
        const Size szTop = pCell->pTop->GetContentSize();
        pWindow->SetContentSize(Size(szTop.width + 8.0f, szTop.height + 8.0f));
        pOverlay->AddStencil(std::move(pWindow));
    }

    if (m_vecMoveBlock.size() > 1)
    {
        tagBlockMoveDataKey& middle = m_vecMoveBlock[1].first;
        middle.nColor = 0;
        middle.nShape = step.nShape;
        middle.strCode = kTutorialMark;
    }

    if (pOverlay != nullptr && m_pButtomNode != nullptr)
    {
        std::unique_ptr<Sprite> pWindow = MakeSprite("block/stencil.png");
        pWindow->SetContentSize(Size(150.0f, 150.0f));
        // Used without a conversion to world space, so the tray's parent must have its origin at
        // the world origin and no scale.
        const Vec2 v2TrayWindow = m_pButtomNode->GetPosition() - v2Half;
        pWindow->SetPosition(v2TrayWindow);
        pOverlay->AddStencil(std::move(pWindow));
        pOverlay->HandAnimate(v2TrayWindow + Vec2(90.0f, -60.0f), v2HandTo);
    }
}
