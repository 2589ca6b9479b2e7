#pragma once
// Owns every running action. Actions are stepped in the order they were started, once per frame, only while their
// node is in the running scene (a node out of the tree keeps its actions paused). An action started during a pass
// is first stepped in the next one; stopping or removing anything during a pass is safe, the objects are freed
// after it.

#include <cstddef>
#include <memory>
#include <vector>

class Action;
class Node;

class ActionManager
{
public:
    ActionManager();
    ~ActionManager();

    Action* AddAction(std::unique_ptr<Action> pAction, Node* pTarget);
    void RemoveAction(Action* pAction);
    void RemoveActionByTag(int nTag, Node* pTarget);
    void RemoveAllActionsFromTarget(Node* pTarget);
    void RemoveAllActions();
    Action* GetActionByTag(int nTag, const Node* pTarget) const;
    std::size_t GetNumberOfRunningActionsInTarget(const Node* pTarget) const;
    std::size_t GetActionCount() const;
    // Whether the next Update steps anything (an action of a node out of the running scene waits).
    bool HasRunningActions() const;

    void Update(float fDelta);

private:
    struct Entry
    {
        std::unique_ptr<Action> pAction;
        Node* pTarget = nullptr;
        bool bRemoved = false;
    };
    void MarkRemoved(Entry& entry);
    void Compact();

    std::vector<Entry> m_vecEntries;
    bool m_bUpdating = false;
    bool m_bDirty = false;
};
