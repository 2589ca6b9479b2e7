#pragma once
// Who waits for the result of a rewarded video. The Java side reports a watched video some time after the game
// asked for it (through the videoOK entry point), by which time the player may have closed the dialog that asked,
// or left the scene. The puzzle scene that wants to show the reward registers here; a result with nobody waiting
// still pays out, silently into the hint stock.
//
// The waiting scene is held as a plain pointer: the scene withdraws it (UnSetCBData) when it is destroyed, so
// the pointer is never used after its node is gone. Main thread only.

#include <functional>

class Node;

class VideoAdState
{
public:
    // What a waiting scene is asked to do with a reward: add nAmount hints, and show the reward dialog when
    // bShowReward (the puzzle scene's AddHintNumber).
    using RewardHandler = std::function<void(int nAmount, bool bShowReward)>;

    // Hints a watched video is worth.
    static constexpr int kVideoHints = 1;

    static VideoAdState& GetInstance();

    // Registers the scene as waiting, replacing any earlier one. T is a node class with
    // AddHintNumber(int, bool): the puzzle scene.
    template <class T> void SetCBData(T* pScene)
    {
        if (pScene == nullptr)
        {
            UnSetCBData();
            return;
        }
        SetCBData(pScene, [pScene](int nAmount, bool bShowReward) { pScene->AddHintNumber(nAmount, bShowReward); });
    }
    // The same with the handler spelled out; a null node or an empty handler clears the registration.
    void SetCBData(Node* pNode, RewardHandler fnReward);
    // Nobody waits any more.
    void UnSetCBData();
    // Withdraws the registration only when pNode is the one waiting (a scene being destroyed must not clear the
    // registration of the scene that replaced it).
    void UnSetCBData(const Node* pNode);

    // The result of a video. Not watched: nothing. Watched with a scene waiting: the scene gets the hint and shows
    // the reward (it clears the registration once the reward is shown). Watched with nobody waiting: one hint goes
    // straight into the stock.
    void FinishState(bool bWatched);

    // The waiting scene, or null.
    Node* m_pWaitNode = nullptr;

private:
    VideoAdState() = default;

    RewardHandler m_fnReward;
};
