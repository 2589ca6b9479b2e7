#pragma once
// Base of the interactive nodes a layout builds (buttons, scroll and page views, panels, labels, bars).
//
// Touch: a widget with touch handling on claims a touch that begins on it (HitTest: inside its content rectangle
// and not cut away by a clipping ancestor) while it is enabled, visible and running, and reports the touch to its
// callback as began, moved, then ended when the finger is lifted over it or canceled when it is lifted elsewhere
// or the touch is cancelled. One touch at a time per widget. Swallowing (the default) keeps the widgets and
// listeners below from seeing the touch begin; with swallowing off they see it too.
//
// The callback may remove the widget or replace the scene: nodes are freed only at the end of the frame.

#include "engine/core/Node.h"
#include "engine/ui/LayoutRules.h"

#include <functional>

class Event;
class EventListenerTouchOneByOne;
class Touch;

enum eTouchEventType
{
    eTouchEventTypeBegan = 0,
    eTouchEventTypeMoved = 1,
    eTouchEventTypeEnded = 2,
    eTouchEventTypeCanceled = 3,
};

class Widget : public Node, public LayoutElement
{
public:
    using TouchEventCallback = std::function<void(Widget* pSender, eTouchEventType eType)>;

    Widget();
    ~Widget() override;

    // Replaces the callback (an empty function removes it). Does not switch touch handling on by itself;
    // buttons have it on from the start.
    void AddTouchEventListener(TouchEventCallback fnCallback) { m_fnTouchEvent = std::move(fnCallback); }

    void SetTouchEnabled(bool bEnabled);
    bool IsTouchEnabled() const { return m_bTouchEnabled; }
    void SetSwallowTouches(bool bSwallow);
    bool IsSwallowTouches() const { return m_bSwallowTouches; }
    // A disabled widget claims no touch and reports nothing; a press in progress ends silently.
    void SetEnabled(bool bEnabled);
    bool IsEnabled() const { return m_bEnabled; }
    // Pressed and the finger is over the widget.
    bool IsHighlighted() const { return m_bHighlighted; }
    // A touch of this widget is in progress.
    bool IsTracking() const { return m_nTrackedTouch >= 0; }
    // The identifier of that touch (-1 when none).
    int GetTrackedTouchId() const { return m_nTrackedTouch; }

    // Inside the content rectangle and not cut away by any clipping ancestor.
    virtual bool HitTest(Vec2 v2World) const;
    // True for a widget that clips what it draws (and what can be touched) to its content rectangle.
    virtual bool IsClippingContent() const { return false; }

    void Visit(RenderQueue& queue, const AffineTransform& parentWorld) override;

protected:
    // The touch handlers; overrides call these to keep the callback semantics.
    virtual bool OnTouchBegan(Touch* pTouch, Event* pEvent);
    virtual void OnTouchMoved(Touch* pTouch, Event* pEvent);
    virtual void OnTouchEnded(Touch* pTouch, Event* pEvent);
    virtual void OnTouchCancelled(Touch* pTouch, Event* pEvent);
    // Called whenever IsHighlighted or IsEnabled changes.
    virtual void OnStateChanged() {}

    void FireTouchEvent(eTouchEventType eType);
    bool IsInsideContent(Vec2 v2World) const;
    // Whether this widget would claim a touch beginning at v2World now.
    bool CanClaimTouch(const Touch* pTouch) const;
    void SetHighlighted(bool bHighlighted);
    // Drawn after the children (inside the clip when clipping): scroll bars and the like.
    virtual void DrawOverlay(RenderQueue& /*queue*/, const AffineTransform& /*world*/) {}

private:
    void EnsureListener();

    EventListenerTouchOneByOne* m_pListener = nullptr;
    TouchEventCallback m_fnTouchEvent;
    bool m_bTouchEnabled = false;
    bool m_bSwallowTouches = true;
    bool m_bEnabled = true;
    bool m_bHighlighted = false;
    int m_nTrackedTouch = -1;
};
