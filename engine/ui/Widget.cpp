/*
 * Takes touches from the event dispatcher and turns them into highlight changes and callback
 * events. The listener forwards to the virtual handlers, which share m_nTrackedTouch: a claimed
 * touch sets it, later events must match it, and release, cancel or disabling resets it to -1.
 * Drawing wraps the children and the overlay in a clip when the widget asks for one, and HitTest
 * respects the same clips.
 */
#include "engine/ui/Widget.h"

#include <cmath>

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/ui/UIDraw.h"

Widget::Widget() = default;
Widget::~Widget() = default; // the dispatcher drops the listener with the node

// Runs its body once per widget. The lambdas call virtual handlers, so a subclass's overrides
// receive the touches. The dispatcher takes ownership; m_pListener is only kept to change the
// swallow setting later.
void Widget::EnsureListener()
{
    if (m_pListener != nullptr) return;
    auto pListener = EventListenerTouchOneByOne::Create();
    pListener->SetSwallowTouches(m_bSwallowTouches);
    pListener->onTouchBegan = [this](Touch* pTouch, Event* pEvent) { return OnTouchBegan(pTouch, pEvent); };
    pListener->onTouchMoved = [this](Touch* pTouch, Event* pEvent) { OnTouchMoved(pTouch, pEvent); };
    pListener->onTouchEnded = [this](Touch* pTouch, Event* pEvent) { OnTouchEnded(pTouch, pEvent); };
    pListener->onTouchCancelled = [this](Touch* pTouch, Event* pEvent) { OnTouchCancelled(pTouch, pEvent); };
    m_pListener =
        Director::GetInstance().GetEventDispatcher().AddListenerWithSceneGraphPriority(std::move(pListener), this);
}

// Switching off leaves the listener in place: CanClaimTouch then refuses new touches, while one
// already tracked still runs to its end.
void Widget::SetTouchEnabled(bool bEnabled)
{
    m_bTouchEnabled = bEnabled;
    if (bEnabled) EnsureListener();
}

void Widget::SetSwallowTouches(bool bSwallow)
{
    m_bSwallowTouches = bSwallow;
    if (m_pListener != nullptr) m_pListener->SetSwallowTouches(bSwallow);
}

void Widget::SetEnabled(bool bEnabled)
{
    if (m_bEnabled == bEnabled) return;
    m_bEnabled = bEnabled;
    MarkRedraw();
    if (!bEnabled)
    {
        // With the id gone, later events of the finger still down fail the id check in the
        // handlers. The highlight is cleared directly, not through SetHighlighted, so
        // OnStateChanged runs once for the whole change.
        m_nTrackedTouch = -1;
        m_bHighlighted = false;
    }
    OnStateChanged();
}

void Widget::SetHighlighted(bool bHighlighted)
{
    // OnTouchMoved calls this for every move, so an unchanged state must cost no redraw or
    // notification.
    if (m_bHighlighted == bHighlighted) return;
    m_bHighlighted = bHighlighted;
    MarkRedraw();
    OnStateChanged();
}

bool Widget::IsInsideContent(Vec2 v2World) const
{
    // A widget squashed to nothing (a dialog button before its pop-in has scale 0) covers no point of the screen;
    // its transform has no inverse, so converting into its space would give a meaningless point.
    const AffineTransform world = GetNodeToWorldTransform();
    // The determinant is the factor by which areas scale: a uniform scale of 0.01 gives 0.0001 and
    // passes, 0.0005 gives 0.00000025 and counts as nothing.
    if (std::fabs(world.a * world.d - world.b * world.c) < 1e-6f) return false;
    const Vec2 p = world.Inverse().Apply(v2World);
    const Size sz = GetContentSize();
    return p.x >= 0.0f && p.y >= 0.0f && p.x <= sz.width && p.y <= sz.height;
}

bool Widget::HitTest(Vec2 v2World) const
{
    if (!IsInsideContent(v2World)) return false;
    // Goes all the way to the root, since clips nest. A button scrolled out of its scroll view
    // still contains the point itself, but the view doesn't, so the touch is refused.
    for (const Node* p = GetParent(); p != nullptr; p = p->GetParent())
    {
        const auto* pWidget = dynamic_cast<const Widget*>(p);
        if (pWidget != nullptr && pWidget->IsClippingContent() && !pWidget->IsInsideContent(v2World)) return false;
    }
    return true;
}

bool Widget::CanClaimTouch(const Touch* pTouch) const
{
    // The id check turns a second finger away while the first is still tracked.
    return m_bTouchEnabled && m_bEnabled && m_nTrackedTouch < 0 && IsRunning() && HitTest(pTouch->GetLocation());
}

void Widget::FireTouchEvent(eTouchEventType eType)
{
    if (m_fnTouchEvent)
    {
        // A copy: the callback may replace itself.
        TouchEventCallback fn = m_fnTouchEvent;
        fn(this, eType);
    }
}

bool Widget::OnTouchBegan(Touch* pTouch, Event* /*pEvent*/)
{
    if (!CanClaimTouch(pTouch)) return false;
    m_nTrackedTouch = pTouch->GetId();
    SetHighlighted(true);
    FireTouchEvent(eTouchEventTypeBegan);
    return true;
}

void Widget::OnTouchMoved(Touch* pTouch, Event* /*pEvent*/)
{
    if (pTouch->GetId() != m_nTrackedTouch) return;
    // Sliding off removes the highlight but keeps the touch, so sliding back on restores it; the
    // moved event fires either way.
    SetHighlighted(HitTest(pTouch->GetLocation()));
    FireTouchEvent(eTouchEventTypeMoved);
}

void Widget::OnTouchEnded(Touch* pTouch, Event* /*pEvent*/)
{
    if (pTouch->GetId() != m_nTrackedTouch) return;
    const bool bOver = HitTest(pTouch->GetLocation());
    // Released before the callback runs, so the callback finds the widget idle, neither tracking
    // nor highlighted.
    m_nTrackedTouch = -1;
    SetHighlighted(false);
    FireTouchEvent(bOver ? eTouchEventTypeEnded : eTouchEventTypeCanceled);
}

void Widget::OnTouchCancelled(Touch* pTouch, Event* /*pEvent*/)
{
    if (pTouch->GetId() != m_nTrackedTouch) return;
    m_nTrackedTouch = -1;
    SetHighlighted(false);
    // Reported as canceled even if the finger is still over the widget, so no hit test is needed.
    FireTouchEvent(eTouchEventTypeCanceled);
}

void Widget::Visit(RenderQueue& queue, const AffineTransform& parentWorld)
{
    if (!IsVisible()) return;
    const AffineTransform world = parentWorld.Concat(GetNodeToParentTransform());
    // Read once, so that BeginClip and EndClip stay paired even if clipping is switched during the
    // visit.
    const bool bClip = IsClippingContent();
    if (bClip)
    {
        const Size sz = GetContentSize();
        queue.BeginClip(false, 1.0f, GetGlobalZOrder());
        // This quad, between BeginClip and BeginClipContent, gives the clip its shape. It uses the
        // world transform, so the clip turns and scales with the widget.
        UIDraw::AddColorQuad(queue, world, Rect(0.0f, 0.0f, sz.width, sz.height), Color4B{255, 255, 255, 255},
                             GetGlobalZOrder());
        queue.BeginClipContent();
    }
    Node::Visit(queue, parentWorld);
    DrawOverlay(queue, world);
    if (bClip) queue.EndClip();
}
