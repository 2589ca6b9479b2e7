#pragma once
// Routes touches and key releases to listeners by scene-graph priority: the listener of the node drawn last (on
// top) is asked first. Listeners of nodes that are not in the running scene, or that are hidden (or have a hidden
// ancestor), hear nothing. Everything happens on the main thread; listeners may add or remove listeners (and
// nodes) from inside a callback: a listener added during a dispatch does not hear the event being dispatched,
// a removed one is not called again.

#include "engine/core/Event.h"
#include "engine/core/EventListener.h"

#include <map>
#include <memory>
#include <vector>

class Node;

class EventDispatcher
{
public:
    EventDispatcher();
    ~EventDispatcher();

    // Registers the listener on pNode (which must not be null) and returns it; it lives until removed or until
    // the node is destroyed.
    template <class T> T* AddListenerWithSceneGraphPriority(std::unique_ptr<T> pListener, Node* pNode)
    {
        T* pRaw = pListener.get();
        return AddListener(std::unique_ptr<EventListener>(std::move(pListener)), pNode) ? pRaw : nullptr;
    }
    void RemoveListener(EventListener* pListener);
    void RemoveListenersForNode(Node* pNode);
    void RemoveAllListeners();
    std::size_t GetListenerCount() const;

    // Input, in world units. pRoot is the running scene (its tree decides the priority order).
    void DispatchTouch(Node* pRoot, int nId, eTouchPhase ePhase, Vec2 v2World);
    void DispatchKeyReleased(Node* pRoot, int nKeyCode);
    // Sends cancelled to every claimer of every touch in progress and forgets the touches (scene changes).
    void CancelAllTouches();
    // Touches in progress (began but not yet ended or cancelled).
    std::size_t GetActiveTouchCount() const { return m_mapTouches.size(); }

private:
    struct ActiveTouch
    {
        Touch touch;
        std::vector<EventListenerTouchOneByOne*> vecClaimers; // in the order they claimed
    };

    bool AddListener(std::unique_ptr<EventListener> pListener, Node* pNode);
    // The listeners of one kind that may hear an event now, in priority order (topmost first).
    std::vector<EventListener*> CollectByPriority(Node* pRoot, EventListener::eKind eKind, bool bSkipHidden) const;
    void DeliverToClaimers(ActiveTouch& active, eTouchPhase ePhase);
    void CollectGarbage();

    std::vector<std::unique_ptr<EventListener>> m_vecListeners;
    std::map<int, ActiveTouch> m_mapTouches;
    int m_nDispatchDepth = 0;
    bool m_bHasRemoved = false;
    unsigned long long m_nNextSerial = 1;
};
