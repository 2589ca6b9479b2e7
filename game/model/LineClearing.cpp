// Completed lines (board rows and the two diagonals), their removal with the fly-off, and storing the score.

#include "engine/action/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "engine/store/Random.h"
#include "engine/store/SettingsStore.h"
#include "game/app/ScreenMetrics.h"
#include "game/model/CheckedSettings.h"
#include "game/model/DataManager.h"

#include <algorithm>
#include <set>

namespace
{
constexpr int kZFlying = 20;
constexpr float kGlobalZFlying = 2.0f;
// The turn and the two scaling steps (0.16 + 0.64) take just as long, so they end together with
// the jump.
constexpr float kFlightSeconds = 0.8f;

// A removal list keeps its order (the launch order) and never holds a cell twice.
class RemovalList
{
public:
    void Add(int nRow, int nCol)
    {
        if (m_setSeen.insert({nRow, nCol}).second) m_vecCells.emplace_back(nRow, nCol);
    }
    const std::vector<std::pair<int, int>>& Cells() const { return m_vecCells; }

private:
    std::vector<std::pair<int, int>> m_vecCells;
    std::set<std::pair<int, int>> m_setSeen;
};
} // namespace

int DataManager::FindCompleteLines(std::vector<std::pair<int, int>>* pCells) const
{
    RemovalList removal;
    int nLines = 0;
    const int R = static_cast<int>(m_vecMapBlock.size());

    auto inBoard = [&](GridCell p)
    { return p.nRow >= 0 && p.nRow < R && p.nCol >= 0 && p.nCol < static_cast<int>(m_vecMapBlock[p.nRow].size()); };
    // One diagonal walk; true and the occupied cells of the line when every playable cell on it is occupied.
    auto walk = [&](GridCell start, GridCell (*fnStep)(GridCell))
    {
        std::vector<GridCell> vecLine;
        for (GridCell p = start; inBoard(p); p = fnStep(p))
        {
            const tagBlockData& cell = m_vecMapBlock[p.nRow][p.nCol];
            if (!cell.IsPlayable()) continue;
            if (!cell.bFilled) return;
            vecLine.push_back(p);
        }
        for (const GridCell& p : vecLine)
            removal.Add(p.nRow, p.nCol);
        ++nLines;
    };

    // Diagonals from the first row, then from the last. A board of one row has one start row only.
    std::vector<int> vecStartRows;
    if (R >= 1) vecStartRows.push_back(0);
    if (R >= 2) vecStartRows.push_back(R - 1);
    for (int a : vecStartRows)
    {
        const bool bFirst = a == 0;
        for (int c = 0; c < static_cast<int>(m_vecMapBlock[a].size()); ++c)
        {
            if (!m_vecMapBlock[a][c].IsPlayable()) continue;
            const GridCell start{a, c};
            walk(start, bFirst ? &HexGrid::DownRight : &HexGrid::UpLeft);
            walk(start, bFirst ? &HexGrid::DownLeft : &HexGrid::UpRight);
        }
    }

    // Rows.
    for (int r = 0; r < R; ++r)
    {
        bool bComplete = true;
        for (const tagBlockData& cell : m_vecMapBlock[r])
            if (cell.IsPlayable() && !cell.bFilled)
            {
                bComplete = false;
                break;
            }
        if (!bComplete) continue;
        for (int c = 0; c < static_cast<int>(m_vecMapBlock[r].size()); ++c)
            if (m_vecMapBlock[r][c].IsPlayable()) removal.Add(r, c);
        ++nLines;
    }

    if (pCells != nullptr) *pCells = removal.Cells();
    return nLines;
}

// Starts the removal and returns true when there were cells to remove. CommitDrop uses this to
// leave the end of the game to the landing callback.
bool DataManager::CheckRemove()
{
    std::vector<std::pair<int, int>> vecCells;
    const int nLines = FindCompleteLines(&vecCells);
    RemoveAction(vecCells, nLines, nullptr);
    return !vecCells.empty();
}

void DataManager::RemoveAction(const std::vector<std::pair<int, int>>& vecCells, int nLines,
                               std::function<void()> fnDone)
{
    if (vecCells.empty()) return;

    if (m_bTutorial)
    {
        SetTutorialData(GetTutorialData() + 1);
        if (m_pCallBackTarget != nullptr)
            if (Node* pOverlay = m_pCallBackTarget->GetChildByName("clip")) pOverlay->RemoveFromParent();
    }
    else if (nLines > 0)
    {
        const int nPoints = 5 * nLines * (nLines + 1);
        m_nScore = CheckedSettings::Add(m_nScore, nPoints);
        m_nClearPoints = nPoints;
        m_v2ClearAt = Vec2(0.0f, 0.0f);
        int nAt = 0;
        for (const auto& [nRow, nCol] : vecCells)
            if (nRow >= 0 && nRow < static_cast<int>(m_vecMapBlock.size()) && nCol >= 0 &&
                nCol < static_cast<int>(m_vecMapBlock[nRow].size()))
                if (Sprite* pSprite = m_vecMapBlock[nRow][nCol].pFill; pSprite && pSprite->GetParent())
                {
                    m_v2ClearAt = m_v2ClearAt + pSprite->GetParent()->ConvertToWorldSpace(pSprite->GetPosition());
                    ++nAt;
                }
        if (nAt > 0) m_v2ClearAt = m_v2ClearAt * (1.0f / static_cast<float>(nAt));
    }

    m_bActionRunning = true;
    ++m_nRemovalsInFlight;

    struct FlightCount
    {
        int nLanded = 0;
        int nLaunched = 0;
    };
    auto pCount = std::make_shared<FlightCount>();
    auto pDone = std::make_shared<std::function<void()>>(std::move(fnDone));

    // Runs once the last sprite has landed, unless another scene has taken the game over meanwhile.
    auto fnFinish = ForThisScene(
        [this, pDone]()
        {
            m_bActionRunning = false;
            --m_nRemovalsInFlight;
            if (*pDone) (*pDone)();
            if (m_bTutorial)
            {
                if (m_fnCreateArcadeScene)
                    Director::GetInstance().ReplaceScene(m_fnCreateArcadeScene());
                else
                    LOG_WARN("arcade", "tutorial step done, but no arcade scene factory is installed");
                return;
            }
            // The last removal in the air ends the game, once, with the board already emptied.
            if (m_bGameOver && m_nRemovalsInFlight == 0)
            {
                SettingsStore::GetInstance().SetIntegerForKey(m_szKeyScoreCurrent, 0);
                if (HasCallBack()) Block2Gray(true);
            }
        });

    // The flying sprites go above the board and the tray: into the layout root that holds both.
    Node* pSky = m_pButtomNode != nullptr ? m_pButtomNode->GetParent() : nullptr;

    for (const auto& [nRow, nCol] : vecCells)
    {
        if (nRow < 0 || nRow >= static_cast<int>(m_vecMapBlock.size()) || nCol < 0 ||
            nCol >= static_cast<int>(m_vecMapBlock[nRow].size()))
            continue;
        tagBlockData& cell = m_vecMapBlock[nRow][nCol];
        Sprite* pSprite = cell.pFill;
        cell.pFill = nullptr;
        cell.bFilled = false;
        cell.nColor = -1;
        if (pSprite == nullptr) continue;

        pSprite->SetLocalZOrder(kZFlying);
        pSprite->SetGlobalZOrder(kGlobalZFlying);
        const float u = Random::Float(0.0f, 1.0f);
        // Across the screen the board was laid out for, which a resize since has not changed.
        const float fTargetX = (ScreenOf(pSprite).width + 300.0f) * u - 150.0f;

        Node* pParent = pSprite->GetParent();
        if (pSky != nullptr && pParent != nullptr && pParent != pSky)
        {
            const Vec2 v2World = pParent->ConvertToWorldSpace(pSprite->GetPosition());
            std::unique_ptr<Node> pOwned = pSprite->DetachFromParent();
            pSky->AddChild(std::move(pOwned), kZFlying);
            pSprite->SetPosition(pSky->ConvertToNodeSpace(v2World));
        }

        const Vec2 v = pSprite->GetPosition();
        const float fHeight = static_cast<float>(Random::Int(350, 400));
        auto pJump = JumpTo::Create(kFlightSeconds, Vec2(fTargetX, v.y - 500.0f), fHeight, 1);
        auto pTurn = RotateBy::Create(kFlightSeconds, v.x < fTargetX ? 360.0f : -360.0f);
        auto pScale = Sequence::Make(ScaleTo::Create(0.16f, 1.2f), ScaleTo::Create(0.64f, 0.5f));
        Sprite* pTarget = pSprite;
        auto pLanded = CallFunc::Create(
            [pTarget, pCount, fnFinish]()
            {
                pTarget->RemoveFromParent();
                ++pCount->nLanded;
                if (pCount->nLanded >= pCount->nLaunched) fnFinish();
            });
        pSprite->RunAction(
            Sequence::Make(Spawn::Make(std::move(pJump), std::move(pTurn), std::move(pScale)), std::move(pLanded)));
        ++pCount->nLaunched;
    }

    // Every cell listed had a sprite unless the board was inconsistent; a removal with nothing to fly still ends.
    if (pCount->nLaunched == 0)
    {
        LOG_WARN("arcade", "RemoveAction: none of the %zu cells had a sprite", vecCells.size());
        fnFinish();
    }

    if (!m_bTutorial) UpdateScore();
}

void DataManager::UpdateScore()
{
    // The score and the best score it beats move together.
    SettingsStore::Batch batch;
    SettingsStore& store = SettingsStore::GetInstance();
    store.SetIntegerForKey(m_szKeyScoreCurrent, m_nScore);
    if (m_nHighScore < m_nScore) store.SetIntegerForKey(m_szKeyScoreHigh, m_nScore);
    RaiseEvent(kEventScoreChanged);
}
