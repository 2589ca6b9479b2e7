/*
 * Sends a watched video's reward either to the registered handler or to the hint stock, one of the
 * two per result. The node and its handler are set and cleared together.
 */
#include "game/ui/VideoAdState.h"

#include "engine/core/Log.h"
#include "game/model/DataManager.h"

#include <utility>

VideoAdState& VideoAdState::GetInstance()
{
    static VideoAdState s_instance;
    return s_instance;
}

void VideoAdState::SetCBData(Node* pNode, RewardHandler fnReward)
{
    if (pNode == nullptr || !fnReward)
    {
        UnSetCBData();
        return;
    }
    m_pWaitNode = pNode;
    m_fnReward = std::move(fnReward);
}

void VideoAdState::UnSetCBData()
{
    m_pWaitNode = nullptr;
    m_fnReward = nullptr;
}

void VideoAdState::UnSetCBData(const Node* pNode)
{
    if (pNode != nullptr && pNode == m_pWaitNode) UnSetCBData();
}

void VideoAdState::FinishState(bool bWatched)
{
    if (!bWatched) return;
    if (m_pWaitNode != nullptr && m_fnReward)
    {
        // A copy: the scene clears the registration from inside the handler once it has shown the reward.
        const RewardHandler fnReward = m_fnReward;
        // The registration stays in place here, so until the handler's side clears it a second
        // watched result reaches the same scene.
        fnReward(kVideoHints, true);
        return;
    }
    LOG_INFO("video", "a watched video with no scene waiting: %d hint into the stock", kVideoHints);
    DataManager::GetInstance().UpdateHintNumber(kVideoHints);
}
