/*
 * Holds the registered listeners and calls them for touches and key releases. Each dispatch raises
 * m_nDispatchDepth, takes a list of raw listener pointers in priority order and calls the handlers
 * from it. Removal only clears m_bRegistered. The listener object is destroyed by CollectGarbage
 * once the outermost dispatch has finished, so pointers in the lists stay usable while handlers
 * run. A touch claimed in its began phase is kept in m_mapTouches under its finger id, and its
 * later phases go to those claimers alone.
 */
#include "engine/core/EventDispatcher.h"

#include "engine/core/Log.h"
#include "engine/core/Node.h"

#include <algorithm>
#include <unordered_map>

EventDispatcher::EventDispatcher() = default;

EventDispatcher::~EventDispatcher()
{
    // Touches go first because their claimer lists hold raw pointers to listeners owned by
    // m_vecListeners.
    m_mapTouches.clear();
    m_vecListeners.clear();
}

// Takes ownership in every case: on a false return the listener is destroyed with the argument,
// and the public template turns that into a null pointer.
bool EventDispatcher::AddListener(std::unique_ptr<EventListener> pListener, Node* pNode)
{
    if (!pListener) return false;
    if (pNode == nullptr)
    {
        LOG_WARN("Event", "a listener needs a node to belong to; dropped");
        return false;
    }
    pListener->m_pNode = pNode;
    pListener->m_bRegistered = true;
    pListener->m_nSerial = m_nNextSerial++;
    pNode->MarkHasListeners();
    // A dispatch in progress works on its own list, so it does not see this entry. If the vector
    // grows, only the owning pointers move and the raw ones stay valid.
    m_vecListeners.push_back(std::move(pListener));
    return true;
}

void EventDispatcher::RemoveListener(EventListener* pListener)
{
    if (pListener == nullptr) return;
    // The search compares addresses before reading through pListener, so a pointer the dispatcher
    // does not own is ignored without being dereferenced.
    auto it = std::find_if(m_vecListeners.begin(), m_vecListeners.end(),
                           [pListener](const std::unique_ptr<EventListener>& p) { return p.get() == pListener; });
    if (it == m_vecListeners.end() || !pListener->m_bRegistered) return;
    pListener->m_bRegistered = false;
    // Drop its claims now, or a later moved or ended would follow a pointer to a destroyed
    // listener.
    for (auto& [nId, active] : m_mapTouches)
        std::erase(active.vecClaimers, pListener);
    m_bHasRemoved = true;
    if (m_nDispatchDepth == 0) CollectGarbage();
}

// Listeners are only flagged inside the loop. The vector is not changed until CollectGarbage, so
// the iteration stays valid.
void EventDispatcher::RemoveListenersForNode(Node* pNode)
{
    bool bAny = false;
    for (auto& pListener : m_vecListeners)
    {
        if (pListener->m_pNode != pNode || !pListener->m_bRegistered) continue;
        pListener->m_bRegistered = false;
        for (auto& [nId, active] : m_mapTouches)
            std::erase(active.vecClaimers, pListener.get());
        bAny = true;
    }
    if (!bAny) return;
    m_bHasRemoved = true;
    if (m_nDispatchDepth == 0) CollectGarbage();
}

void EventDispatcher::RemoveAllListeners()
{
    for (auto& pListener : m_vecListeners)
        pListener->m_bRegistered = false;
    for (auto& [nId, active] : m_mapTouches)
        active.vecClaimers.clear();
    m_bHasRemoved = true;
    // Inside a dispatch the touch entries stay with empty claimer lists. Each goes when its finger
    // ends, is cancelled or begins again.
    if (m_nDispatchDepth == 0)
    {
        CollectGarbage();
        m_mapTouches.clear();
    }
}

// Counts only registered listeners, as removed ones can still sit in the vector until the dispatch
// ends.
std::size_t EventDispatcher::GetListenerCount() const
{
    return static_cast<std::size_t>(
        std::count_if(m_vecListeners.begin(), m_vecListeners.end(), [](const auto& p) { return p->m_bRegistered; }));
}

void EventDispatcher::CollectGarbage()
{
    if (!m_bHasRemoved) return;
    // Reset before anything is destroyed, so that a removal triggered by a listener's destructor
    // can set it again.
    m_bHasRemoved = false;
    // Destroying a listener may destroy what its functions captured; move them out first.
    std::vector<std::unique_ptr<EventListener>> vecDead;
    // Stable, because the order in this vector decides which of several listeners on one node is
    // asked first.
    auto it = std::stable_partition(m_vecListeners.begin(), m_vecListeners.end(),
                                    [](const std::unique_ptr<EventListener>& p) { return p->m_bRegistered; });
    std::move(it, m_vecListeners.end(), std::back_inserter(vecDead));
    m_vecListeners.erase(it, m_vecListeners.end());
    // The dead are destroyed last, when m_vecListeners is whole again and can be used by whatever
    // their destructors call.
    vecDead.clear();
}

std::vector<EventListener*> EventDispatcher::CollectByPriority(Node* pRoot, EventListener::eKind eKind,
                                                               bool bSkipHidden) const
{
    std::vector<EventListener*> vecResult;
    if (pRoot == nullptr) return vecResult;

    // Grouping by node first lets the tree walk look up each node once. Listeners on nodes outside
    // pRoot's tree are never reached by the walk and so drop out.
    std::unordered_map<const Node*, std::vector<EventListener*>> mapByNode;
    for (const auto& pListener : m_vecListeners)
        if (pListener->m_bRegistered && pListener->m_bEnabled && pListener->m_eKind == eKind)
            mapByNode[pListener->m_pNode].push_back(pListener.get());
    if (mapByNode.empty()) return vecResult;

    // The nodes with listeners in the order they are drawn: negative children, the node, the other children.
    struct Drawn
    {
        const Node* pNode;
        float fGlobalZ;
        std::size_t nIndex;
    };
    std::vector<Drawn> vecDrawn;
    std::size_t nIndex = 0;
    // The lambda receives itself as a parameter so that it can recurse.
    auto visit = [&](auto&& self, const Node* pNode) -> void
    {
        // Returning here skips the whole subtree, so a hidden ancestor silences its descendants
        // too.
        if (bSkipHidden && !pNode->IsVisible()) return;
        const std::vector<Node*>& vecChildren = pNode->GetChildren();
        std::size_t i = 0;
        // Stops at the first child whose order is not negative, so it relies on the children being
        // sorted by local order. For children at -1 and 0, the visit is child -1 (index 0), the
        // node (1), child 0 (2). With equal global orders they are asked in reverse: child 0, the
        // node, child -1.
        for (; i < vecChildren.size() && vecChildren[i]->GetLocalZOrder() < 0; ++i)
            self(self, vecChildren[i]);
        if (mapByNode.count(pNode) != 0) vecDrawn.push_back({pNode, pNode->GetGlobalZOrder(), nIndex});
        ++nIndex;
        for (; i < vecChildren.size(); ++i)
            self(self, vecChildren[i]);
    };
    visit(visit, pRoot);

    // Drawn last is asked first: higher global order, then later in the visit.
    std::sort(vecDrawn.begin(), vecDrawn.end(),
              [](const Drawn& a, const Drawn& b)
              {
                  if (a.fGlobalZ != b.fGlobalZ) return a.fGlobalZ > b.fGlobalZ;
                  return a.nIndex > b.nIndex;
              });
    for (const Drawn& drawn : vecDrawn)
    {
        // Several listeners on one node: in the order they were added.
        const std::vector<EventListener*>& vec = mapByNode[drawn.pNode];
        vecResult.insert(vecResult.end(), vec.begin(), vec.end());
    }
    return vecResult;
}

void EventDispatcher::DeliverToClaimers(ActiveTouch& active, eTouchPhase ePhase)
{
    // Copies: handlers may remove listeners (which edits the claimer list) or end touches.
    const std::vector<EventListenerTouchOneByOne*> vecClaimers = active.vecClaimers;
    Touch touch = active.touch;
    Event event(Event::eTypeTouch);
    for (EventListenerTouchOneByOne* pListener : vecClaimers)
    {
        // The copied list may name listeners that an earlier handler removed or disabled.
        // m_bRegistered is tested first because the node of a removed listener may no longer
        // exist.
        if (!pListener->m_bRegistered || !pListener->m_bEnabled || !pListener->m_pNode->IsRunning()) continue;
        const std::function<void(Touch*, Event*)>* pFn = nullptr;
        if (ePhase == eTouchPhaseMoved)
            pFn = &pListener->onTouchMoved;
        else if (ePhase == eTouchPhaseEnded)
            pFn = &pListener->onTouchEnded;
        else if (ePhase == eTouchPhaseCancelled)
            pFn = &pListener->onTouchCancelled;
        // Handlers are optional, and calling an empty std::function would throw.
        if (pFn == nullptr || !*pFn) continue;
        event.SetCurrentTarget(pListener->m_pNode);
        // Run a copy: the handler may remove its own listener.
        const std::function<void(Touch*, Event*)> fn = *pFn;
        fn(&touch, &event);
    }
}

void EventDispatcher::DispatchTouch(Node* pRoot, int nId, eTouchPhase ePhase, Vec2 v2World)
{
    ++m_nDispatchDepth;
    if (ePhase == eTouchPhaseBegan)
    {
        // A finger that began again without ending (a host glitch): its old claimers hear cancelled first.
        auto itOld = m_mapTouches.find(nId);
        if (itOld != m_mapTouches.end())
        {
            // No MoveTo here: the cancelled event carries the old touch's last known location, not
            // the new one.
            DeliverToClaimers(itOld->second, eTouchPhaseCancelled);
            m_mapTouches.erase(nId);
        }
        // Handlers get a touch of their own: they may start or cancel touches while it is being dispatched.
        ActiveTouch active;
        active.touch = Touch(nId, v2World);

        const std::vector<EventListener*> vecListeners =
            CollectByPriority(pRoot, EventListener::eKindTouchOneByOne, true);
        Event event(Event::eTypeTouch);
        for (EventListener* pBase : vecListeners)
        {
            // The cast relies on CollectByPriority having filtered by kind.
            auto* pListener = static_cast<EventListenerTouchOneByOne*>(pBase);
            // Checked again for each call, since a handler that ran earlier in this loop may have
            // removed or disabled this listener.
            if (!pListener->m_bRegistered || !pListener->m_bEnabled || !pListener->onTouchBegan) continue;
            event.SetCurrentTarget(pListener->m_pNode);
            const std::function<bool(Touch*, Event*)> fn = pListener->onTouchBegan;
            const bool bClaimed = fn(&active.touch, &event);
            // A listener that removed itself in its handler is not recorded, even if it returned
            // true, and it does not swallow either.
            if (!bClaimed || !pListener->m_bRegistered) continue;
            active.vecClaimers.push_back(pListener);
            // Read after the handler: it may have switched swallowing for this very touch.
            if (pListener->IsSwallowTouches()) break;
        }
        // Claimers removed by a later handler are gone already.
        std::erase_if(active.vecClaimers, [](const EventListenerTouchOneByOne* p) { return !p->m_bRegistered; });
        // Unclaimed touches are not stored, so their later phases find no entry and do nothing.
        // Example: A claims without swallowing, B claims and swallows, C is below. C is never
        // asked, and the entry lists A, then B.
        if (!active.vecClaimers.empty()) m_mapTouches[nId] = std::move(active);
    }
    else
    {
        auto it = m_mapTouches.find(nId);
        if (it != m_mapTouches.end())
        {
            // Moves before delivery so handlers see the step since the last event: from (10, 10)
            // to (14, 10), GetDelta gives (4, 0).
            it->second.touch.MoveTo(v2World);
            DeliverToClaimers(it->second, ePhase);
            // Erased by id because a handler may already have removed the entry, leaving the
            // iterator invalid. Erasing a missing id does nothing.
            if (ePhase == eTouchPhaseEnded || ePhase == eTouchPhaseCancelled) m_mapTouches.erase(nId);
        }
    }
    if (--m_nDispatchDepth == 0) CollectGarbage();
}

void EventDispatcher::DispatchKeyReleased(Node* pRoot, int nKeyCode)
{
    ++m_nDispatchDepth;
    // Passing false keeps hidden nodes in the walk, so their keyboard listeners are asked as well.
    const std::vector<EventListener*> vecListeners = CollectByPriority(pRoot, EventListener::eKindKeyboard, false);
    Event event(Event::eTypeKeyboard);
    for (EventListener* pBase : vecListeners)
    {
        auto* pListener = static_cast<EventListenerKeyboard*>(pBase);
        if (!pListener->m_bRegistered || !pListener->m_bEnabled || !pListener->onKeyReleased) continue;
        event.SetCurrentTarget(pListener->m_pNode);
        const std::function<void(int, Event*)> fn = pListener->onKeyReleased;
        fn(nKeyCode, &event);
        // One Event is shared by all calls, so StopPropagation in one handler ends the loop for
        // the rest.
        if (event.IsStopped()) break;
    }
    if (--m_nDispatchDepth == 0) CollectGarbage();
}

void EventDispatcher::CancelAllTouches()
{
    // The ids are copied because handlers may change the map. Each is looked up again before use
    // and skipped if it has gone.
    std::vector<int> vecIds;
    for (const auto& [nId, active] : m_mapTouches)
        vecIds.push_back(nId);
    ++m_nDispatchDepth;
    for (int nId : vecIds)
    {
        auto it = m_mapTouches.find(nId);
        if (it == m_mapTouches.end()) continue;
        DeliverToClaimers(it->second, eTouchPhaseCancelled);
        m_mapTouches.erase(nId);
    }
    if (--m_nDispatchDepth == 0) CollectGarbage();
}
