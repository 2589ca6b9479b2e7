// The end of a solved puzzle level: every piece cell on the board turns once, row after row, and the scene hears
// about it when the last one has finished.

#include "engine/action/Actions.h"
#include "engine/core/Node.h"
#include "engine/core/Sprite.h"
#include "game/model/DataManager.h"

namespace
{
constexpr float kRowDelaySeconds = 0.15f;
constexpr float kHalfTurnSeconds = 0.3f;
} // namespace

void DataManager::LevelCompleteAction()
{
    m_bActionRunning = true;

    struct TurnCount
    {
        int nStarted = 0;
        int nFinished = 0;
    };
    auto pCount = std::make_shared<TurnCount>();
    auto fnTurned = ForThisScene([this, pCount]() {
        ++pCount->nFinished;
        if (pCount->nFinished >= pCount->nStarted)
        {
            m_bActionRunning = false;
            RaiseEvent(kEventLevelSolved);
        }
    });

    for (MoveBlock& piece : m_vecMoveBlock)
        for (auto& vecRow : piece.second)
            for (tagBlockMoveData& cell : vecRow)
                if (cell.pFind != nullptr)
                    cell.pFind->SetVisible(false);

    for (auto& tip : m_vecTips)
        for (Sprite* pSprite : tip.second)
            if (pSprite != nullptr)
                pSprite->RemoveFromParent();
    m_vecTips.clear();
    for (Sprite* pRim : m_vecTipRims)
        if (pRim != nullptr)
            pRim->RemoveFromParent();
    m_vecTipRims.clear();

    std::vector<std::pair<Sprite*, float>> vecTurns;
    for (size_t r = 0; r < m_vecMapBlock.size(); ++r)
        for (const tagBlockData& cell : m_vecMapBlock[r])
            if (cell.pFill != nullptr)
                vecTurns.emplace_back(cell.pFill, kRowDelaySeconds * static_cast<float>(r));

    // A board without piece cells has nothing to turn: the level is over at once.
    if (vecTurns.empty())
    {
        m_bActionRunning = false;
        RaiseEvent(kEventLevelSolved);
        return;
    }
    pCount->nStarted = static_cast<int>(vecTurns.size());
    for (const auto& [pSprite, fDelay] : vecTurns)
        pSprite->RunAction(Sequence::Make(DelayTime::Create(fDelay), RotateTo::Create(kHalfTurnSeconds, 180.0f),
                                          RotateTo::Create(kHalfTurnSeconds, 360.0f), CallFunc::Create(fnTurned)));
}
