/*
 * Keeps started actions in one list and steps them in order. Removal only flags an entry and stops
 * its action; Compact frees flagged entries, at once when no pass is running, otherwise when
 * Update ends. Update relies on this: while it walks the list by index, entries may be appended
 * but none are erased.
 */
#include "engine/action/ActionManager.h"

#include "engine/action/Action.h"
#include "engine/core/Node.h"

#include <algorithm>

ActionManager::ActionManager() = default;

ActionManager::~ActionManager()
{
    m_bUpdating = false;
    m_vecEntries.clear();
}

Action* ActionManager::AddAction(std::unique_ptr<Action> pAction, Node* pTarget)
{
    if (!pAction || pTarget == nullptr) return nullptr;
    Action* pRaw = pAction.get();
    pTarget->MarkHasActions();
    // The action binds to the node's state now, although its first step comes with a later Update.
    pRaw->StartWithTarget(pTarget);
    Entry entry;
    entry.pAction = std::move(pAction);
    entry.pTarget = pTarget;
    m_vecEntries.push_back(std::move(entry));
    return pRaw;
}

void ActionManager::MarkRemoved(Entry& entry)
{
    if (entry.bRemoved) return;
    entry.bRemoved = true;
    // The stopped object lives on until Compact, so an action that removes itself from inside its
    // own Step can still return through its members.
    entry.pAction->Stop();
    m_bDirty = true;
}

void ActionManager::RemoveAction(Action* pAction)
{
    for (Entry& entry : m_vecEntries)
        if (entry.pAction.get() == pAction) MarkRemoved(entry);
    if (!m_bUpdating) Compact();
}

void ActionManager::RemoveActionByTag(int nTag, Node* pTarget)
{
    for (Entry& entry : m_vecEntries)
        if (!entry.bRemoved && entry.pTarget == pTarget && entry.pAction->GetTag() == nTag)
        {
            // Only the first match in start order goes; others with the same tag on this node keep
            // running.
            MarkRemoved(entry);
            break;
        }
    if (!m_bUpdating) Compact();
}

void ActionManager::RemoveAllActionsFromTarget(Node* pTarget)
{
    for (Entry& entry : m_vecEntries)
        if (entry.pTarget == pTarget) MarkRemoved(entry);
    if (!m_bUpdating) Compact();
}

void ActionManager::RemoveAllActions()
{
    for (Entry& entry : m_vecEntries)
        MarkRemoved(entry);
    if (!m_bUpdating) Compact();
}

Action* ActionManager::GetActionByTag(int nTag, const Node* pTarget) const
{
    for (const Entry& entry : m_vecEntries)
        if (!entry.bRemoved && entry.pTarget == pTarget && entry.pAction->GetTag() == nTag && !entry.pAction->IsDone())
            return entry.pAction.get();
    return nullptr;
}

std::size_t ActionManager::GetNumberOfRunningActionsInTarget(const Node* pTarget) const
{
    return static_cast<std::size_t>(std::count_if(
        m_vecEntries.begin(), m_vecEntries.end(),
        [pTarget](const Entry& e) { return !e.bRemoved && e.pTarget == pTarget && !e.pAction->IsDone(); }));
}

std::size_t ActionManager::GetActionCount() const
{
    return static_cast<std::size_t>(std::count_if(m_vecEntries.begin(), m_vecEntries.end(),
                                                  [](const Entry& e) { return !e.bRemoved && !e.pAction->IsDone(); }));
}

bool ActionManager::HasRunningActions() const
{
    return std::any_of(m_vecEntries.begin(), m_vecEntries.end(),
                       [](const Entry& e) { return !e.bRemoved && !e.pAction->IsDone() && e.pTarget->IsRunning(); });
}

void ActionManager::Compact()
{
    if (!m_bDirty) return;
    // Cleared before anything is destroyed, so a removal made by a destructor can set it again and
    // run its own Compact.
    m_bDirty = false;
    // Destroying an action may destroy what it captured (a CallFunc's lambda holding a node, say), which may
    // come back here; move the dead ones out first.
    std::vector<Entry> vecDead;
    auto it =
        std::stable_partition(m_vecEntries.begin(), m_vecEntries.end(), [](const Entry& e) { return !e.bRemoved; });
    std::move(it, m_vecEntries.end(), std::back_inserter(vecDead));
    m_vecEntries.erase(it, m_vecEntries.end());
    vecDead.clear();
}

void ActionManager::Update(float fDelta)
{
    if (m_bUpdating) return;
    m_bUpdating = true;
    // A negative frame time counts as 0, which still completes actions of duration 0.
    const float fStep = std::max(0.0f, fDelta);
    // By index: actions started during the pass are appended and wait for the next frame.
    const std::size_t nCount = m_vecEntries.size();
    // With three entries at the start, a callback that adds a fourth does not lengthen this loop.
    // The append may move the list's storage, so entries are looked up by index again after Step;
    // pAction stays valid because only its owning pointer moves.
    for (std::size_t i = 0; i < nCount; ++i)
    {
        if (m_vecEntries[i].bRemoved) continue;
        if (!m_vecEntries[i].pTarget->IsRunning()) continue;
        Action* pAction = m_vecEntries[i].pAction.get();
        if (!pAction->IsDone()) pAction->Step(fStep);
        if (!m_vecEntries[i].bRemoved && pAction->IsDone())
        {
            // Flagged directly, not through MarkRemoved, so an action that ran to its end is not
            // also marked as stopped.
            m_vecEntries[i].bRemoved = true;
            m_bDirty = true;
        }
    }
    m_bUpdating = false;
    Compact();
}
