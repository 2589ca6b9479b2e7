#pragma once
// Listeners are owned by the event dispatcher and tied to a node: they hear events only while that node is in the
// running scene, and they die with it.

#include "engine/core/Event.h"

#include <functional>
#include <memory>

class EventDispatcher;

class EventListener
{
public:
    enum eKind
    {
        eKindTouchOneByOne,
        eKindKeyboard,
    };

    virtual ~EventListener() = default;
    EventListener(const EventListener&) = delete;
    EventListener& operator=(const EventListener&) = delete;

    eKind GetKind() const { return m_eKind; }
    void SetEnabled(bool bEnabled) { m_bEnabled = bEnabled; }
    bool IsEnabled() const { return m_bEnabled; }
    Node* GetNode() const { return m_pNode; }
    // False once removed (or its node destroyed); a removed listener is never called again.
    bool IsRegistered() const { return m_bRegistered; }

protected:
    explicit EventListener(eKind eListenerKind) : m_eKind(eListenerKind) {}

private:
    friend class EventDispatcher;
    eKind m_eKind;
    bool m_bEnabled = true;
    bool m_bRegistered = false;
    Node* m_pNode = nullptr;
    unsigned long long m_nSerial = 0; // registration order
};

// One touch at a time: onTouchBegan decides whether the listener claims the touch; the claimer alone (with any
// other claimer) then hears moved, ended and cancelled for it. A swallowing listener that claims a touch hides
// its began from the listeners below; swallowing may be switched at any time, also inside onTouchBegan.
class EventListenerTouchOneByOne : public EventListener
{
public:
    EventListenerTouchOneByOne() : EventListener(eKindTouchOneByOne) {}
    static std::unique_ptr<EventListenerTouchOneByOne> Create()
    {
        return std::make_unique<EventListenerTouchOneByOne>();
    }

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

    void SetSwallowTouches(bool bSwallow) { m_bSwallow = bSwallow; }
    bool IsSwallowTouches() const { return m_bSwallow; }

private:
    bool m_bSwallow = false;
};

class EventListenerKeyboard : public EventListener
{
public:
    EventListenerKeyboard() : EventListener(eKindKeyboard) {}
    static std::unique_ptr<EventListenerKeyboard> Create() { return std::make_unique<EventListenerKeyboard>(); }

    std::function<void(int nKeyCode, Event*)> onKeyReleased;
};
