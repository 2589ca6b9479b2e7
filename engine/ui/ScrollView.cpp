/*
 * Scrolls one inner container along a single axis by changing its position, within a range that
 * follows from the view's and the container's lengths. A drag moves the container directly and
 * measures a smoothed speed; ReleaseDrag then chooses a glide, a spring back into range or rest,
 * and Update carries it out. Update also fades the scroll bar and is scheduled once through
 * StartStepping, until the bar is gone. The jump methods stop a running motion before they set the
 * offset, since the next Update would otherwise move it again.
 */
#include "engine/ui/ScrollView.h"

#include "engine/core/Director.h"
#include "engine/core/Event.h"
#include "engine/ui/UIDraw.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kPullResistance = 0.5f;  // content follows half the finger past an end
constexpr float kMaxPullFraction = 0.3f; // of the view's length
constexpr float kGlideDecay = 4.0f;      // per second, exponential
constexpr float kMinGlideSpeed = 20.0f;  // units per second
constexpr float kSpringRate = 12.0f;     // per second
constexpr float kBarWidth = 6.0f;
constexpr float kBarMargin = 4.0f;
// Keeps the bar visible when the content is very long.
constexpr float kBarMinLength = 24.0f;
// Seconds the bar stays at full strength after the last movement, before the fade begins.
constexpr float kBarHoldTime = 0.6f;
constexpr float kBarFadeTime = 0.3f;
const Color4B kBarColor{60, 60, 60, 150};
} // namespace

ScrollView::ScrollView()
{
    m_pInner = AddChild(Node::Create());
    SetTouchEnabled(true);
}

std::unique_ptr<ScrollView> ScrollView::Create()
{
    return std::make_unique<ScrollView>();
}

// Motion stops before the axis changes, because the stored speed belongs to the old one. Each jump
// acts on its own axis only, so just one of the two sets an offset.
void ScrollView::SetDirection(eScrollDirection eDirection)
{
    if (m_eDirection == eDirection) return;
    StopMotion();
    m_eDirection = eDirection;
    JumpToTop();
    JumpToLeft();
}

float ScrollView::ViewLength() const
{
    return m_eDirection == eScrollDirectionVertical ? GetContentSize().height : GetContentSize().width;
}

float ScrollView::InnerLength() const
{
    const Size sz = m_pInner->GetContentSize();
    return m_eDirection == eScrollDirectionVertical ? sz.height : sz.width;
}

Size ScrollView::GetInnerContainerSize() const
{
    return m_pInner->GetContentSize();
}

float ScrollView::GetScrollOffset() const
{
    return Axis(m_pInner->GetPosition());
}

// With a view of 300 and content of 1000 the offset runs from -700 to 0. Content shorter than the
// view gives 0, so there is nothing to scroll.
float ScrollView::GetMinScrollOffset() const
{
    return std::min(0.0f, ViewLength() - InnerLength());
}

void ScrollView::SetScrollOffset(float fOffset)
{
    if (m_eDirection == eScrollDirectionVertical)
        m_pInner->SetPositionY(fOffset);
    else
        m_pInner->SetPositionX(fOffset);
}

void ScrollView::ClampKeepingTop(float fTopGap)
{
    // Inner and view sizes changed: the inner container's top keeps its distance from the view's top (the
    // horizontal case keeps the left edge), then the offset comes back within range.
    const Size szView = GetContentSize();
    Size szInner = m_pInner->GetContentSize();
    // The container is never smaller than the view, which keeps the lower bounds of the clamps
    // below at or under 0, as std::clamp requires.
    szInner.width = std::max(szInner.width, szView.width);
    szInner.height = std::max(szInner.height, szView.height);
    m_pInner->SetContentSize(szInner);
    Vec2 pos = m_pInner->GetPosition();
    if (m_eDirection == eScrollDirectionVertical)
    {
        pos.x = 0.0f;
        pos.y = std::clamp(szView.height - szInner.height + fTopGap, szView.height - szInner.height, 0.0f);
    }
    else
    {
        pos.y = 0.0f;
        pos.x = std::clamp(pos.x, szView.width - szInner.width, 0.0f);
    }
    m_pInner->SetPosition(pos);
}

void ScrollView::SetInnerContainerSize(Size szInner)
{
    const float fTopGap = GetContentSize().height - (m_pInner->GetPositionY() + m_pInner->GetContentSize().height);
    m_pInner->SetContentSize(szInner);
    ClampKeepingTop(fTopGap);
}

void ScrollView::SetContentSize(Size szContent)
{
    const float fTopGap = GetContentSize().height - (m_pInner->GetPositionY() + m_pInner->GetContentSize().height);
    Widget::SetContentSize(szContent);
    ClampKeepingTop(fTopGap);
}

void ScrollView::JumpToTop()
{
    StopMotion();
    if (m_eDirection == eScrollDirectionVertical) SetScrollOffset(GetMinScrollOffset());
}

void ScrollView::JumpToBottom()
{
    StopMotion();
    if (m_eDirection == eScrollDirectionVertical) SetScrollOffset(0.0f);
}

void ScrollView::JumpToLeft()
{
    StopMotion();
    if (m_eDirection == eScrollDirectionHorizontal) SetScrollOffset(0.0f);
}

void ScrollView::JumpToRight()
{
    StopMotion();
    if (m_eDirection == eScrollDirectionHorizontal) SetScrollOffset(GetMinScrollOffset());
}

// The vertical offset is lowest at the top, so the percentage is turned round: with a minimum of
// -700, 0 gives -700, 25 gives -525 and 100 gives 0. A NaN or the wrong axis leaves the offset
// alone, but the motion has stopped by then.
void ScrollView::JumpToPercentVertical(float fPercent)
{
    StopMotion();
    if (m_eDirection != eScrollDirectionVertical || std::isnan(fPercent)) return;
    const float p = std::clamp(fPercent, 0.0f, 100.0f) / 100.0f;
    SetScrollOffset(GetMinScrollOffset() * (1.0f - p));
}

void ScrollView::JumpToPercentHorizontal(float fPercent)
{
    StopMotion();
    if (m_eDirection != eScrollDirectionHorizontal || std::isnan(fPercent)) return;
    const float p = std::clamp(fPercent, 0.0f, 100.0f) / 100.0f;
    // The left edge is offset 0, so here the percentage applies directly: 25 with a minimum of
    // -700 gives -175.
    SetScrollOffset(GetMinScrollOffset() * p);
}

void ScrollView::StopMotion()
{
    m_eMotion = eMotionNone;
    m_fVelocity = 0.0f;
}

bool ScrollView::OnTouchBegan(Touch* pTouch, Event* pEvent)
{
    if (!Widget::OnTouchBegan(pTouch, pEvent)) return false;
    // A touch catches a glide or spring where it is, and the drag starts from that offset.
    StopMotion();
    m_bDragging = true;
    m_fDragStartTouch = Axis(pTouch->GetLocation());
    m_fDragStartOffset = GetScrollOffset();
    m_dLastMoveTime = Director::GetInstance().GetTotalTime();
    m_fLastMovePos = m_fDragStartTouch;
    m_fVelocity = 0.0f;
    return true;
}

void ScrollView::OnTouchMoved(Touch* pTouch, Event* pEvent)
{
    if (m_bDragging && pTouch->GetId() == GetTrackedTouchId())
    {
        // Travel in world units: scroll views are not scaled or turned while they scroll.
        const float fPos = Axis(pTouch->GetLocation());
        float fOffset = m_fDragStartOffset + (fPos - m_fDragStartTouch);
        const float fMin = GetMinScrollOffset();
        const float fMax = GetMaxScrollOffset();
        if (m_bBounce)
        {
            // In a view 300 long the pull past an end is half the finger's travel, up to 90.
            const float fLimit = ViewLength() * kMaxPullFraction;
            if (fOffset > fMax)
                fOffset = fMax + std::min((fOffset - fMax) * kPullResistance, fLimit);
            else if (fOffset < fMin)
                fOffset = fMin - std::min((fMin - fOffset) * kPullResistance, fLimit);
        }
        else
            fOffset = std::clamp(fOffset, fMin, fMax);
        // Compared before the offset is set, so a touch that moves nothing does not bring up the
        // bar.
        if (fOffset != GetScrollOffset()) ShowBar();
        SetScrollOffset(fOffset);

        const double dNow = Director::GetInstance().GetTotalTime();
        const double dDt = dNow - m_dLastMoveTime;
        if (dDt > 1e-6)
        {
            const float fInstant = static_cast<float>((fPos - m_fLastMovePos) / dDt);
            // Blending in 60 % of the newest sample evens out jitter: after 500, a sample of 1000
            // gives 800.
            m_fVelocity = m_fVelocity * 0.4f + fInstant * 0.6f;
            m_dLastMoveTime = dNow;
            m_fLastMovePos = fPos;
        }
    }
    Widget::OnTouchMoved(pTouch, pEvent);
}

void ScrollView::ReleaseDrag()
{
    if (!m_bDragging) return;
    m_bDragging = false;
    // A finger that rested before lifting does not fling.
    if (Director::GetInstance().GetTotalTime() - m_dLastMoveTime > 0.1) m_fVelocity = 0.0f;
    const float fOffset = GetScrollOffset();
    // Being out of range wins over speed, so a fast release past an end springs back and does not
    // glide further out.
    if (fOffset > GetMaxScrollOffset() || fOffset < GetMinScrollOffset())
        m_eMotion = eMotionSpring;
    else if (std::fabs(m_fVelocity) > kMinGlideSpeed)
        m_eMotion = eMotionGlide;
    else
        m_eMotion = eMotionNone;
    // Needed even without motion, because Update also runs the bar's hold and fade.
    StartStepping();
}

void ScrollView::OnTouchEnded(Touch* pTouch, Event* pEvent)
{
    if (pTouch->GetId() == GetTrackedTouchId()) ReleaseDrag();
    Widget::OnTouchEnded(pTouch, pEvent);
}

void ScrollView::OnTouchCancelled(Touch* pTouch, Event* pEvent)
{
    if (pTouch->GetId() == GetTrackedTouchId()) ReleaseDrag();
    Widget::OnTouchCancelled(pTouch, pEvent);
}

void ScrollView::ShowBar()
{
    if (m_fBarAlpha != 1.0f) MarkRedraw();
    m_fBarAlpha = 1.0f;
    m_fBarIdle = 0.0f;
    StartStepping();
}

void ScrollView::StartStepping()
{
    // The flag keeps the update from being scheduled again on each ShowBar call, which comes with
    // every glide or spring step.
    if (m_bStepping) return;
    m_bStepping = true;
    ScheduleUpdate();
}

void ScrollView::Update(float fDelta)
{
    const float fMin = GetMinScrollOffset();
    const float fMax = GetMaxScrollOffset();
    float fOffset = GetScrollOffset();
    if (m_eMotion == eMotionGlide)
    {
        fOffset += m_fVelocity * fDelta;
        // Exponential decay slows the glide alike at different frame rates. A release at 800 units
        // per second drops below 20 after about 0.9 seconds and some 195 units.
        m_fVelocity *= std::exp(-kGlideDecay * fDelta);
        if (fOffset > fMax || fOffset < fMin)
        {
            // With bounce the offset may stay past the end for this step, and the spring takes
            // over on the next one. Without it the content stops at the end.
            if (m_bBounce)
                m_eMotion = eMotionSpring;
            else
            {
                fOffset = std::clamp(fOffset, fMin, fMax);
                StopMotion();
            }
        }
        else if (std::fabs(m_fVelocity) < kMinGlideSpeed)
            StopMotion();
        SetScrollOffset(fOffset);
        ShowBar();
    }
    else if (m_eMotion == eMotionSpring)
    {
        const float fTarget = std::clamp(fOffset, fMin, fMax);
        // At 60 frames per second each step closes a fifth of the gap, so 100 units become 80. The
        // cap of 1 keeps a long frame from overshooting the target.
        fOffset += (fTarget - fOffset) * std::min(1.0f, kSpringRate * fDelta);
        // The gap shrinks by a share each time and might never reach zero, so the last half unit
        // is closed at once.
        if (std::fabs(fTarget - fOffset) < 0.5f)
        {
            fOffset = fTarget;
            StopMotion();
        }
        SetScrollOffset(fOffset);
        ShowBar();
    }
    else if (!m_bDragging)
    {
        m_fBarIdle += fDelta;
        if (m_fBarIdle > kBarHoldTime)
        {
            // Full until 0.6 seconds of rest, half at 0.75 and gone at 0.9. ShowBar resets the
            // idle time, and a held finger keeps it from advancing.
            m_fBarAlpha = std::max(0.0f, 1.0f - (m_fBarIdle - kBarHoldTime) / kBarFadeTime);
            MarkRedraw();
        }
        if (m_fBarAlpha <= 0.0f)
        {
            m_bStepping = false;
            UnscheduleUpdate();
        }
    }
}

// Derives the bar from the current lengths and offset each time it draws, so no bar position is
// stored. Content that fits the view gets no bar, even while it is being pulled.
void ScrollView::DrawOverlay(RenderQueue& queue, const AffineTransform& world)
{
    if (!m_bScrollBar || m_fBarAlpha <= 0.0f) return;
    const float fView = ViewLength();
    const float fInner = InnerLength();
    if (fInner <= fView || fView <= 0.0f) return;
    const Size sz = GetContentSize();
    // The bar takes the share of the view that the view takes of the content: 300 of 1000 gives a
    // bar 90 long.
    const float fLength = std::max(kBarMinLength, fView * fView / fInner);
    const float fMin = GetMinScrollOffset();
    // 0 at the start (top or left), 1 at the end.
    float fProgress = fMin < 0.0f ? GetScrollOffset() / fMin : 0.0f;
    // The vertical ratio is 1 at the top, where the offset equals the minimum, so it is reversed.
    if (m_eDirection == eScrollDirectionVertical) fProgress = 1.0f - fProgress;
    // A pull past an end takes the ratio outside 0 to 1; the bar then rests at that end.
    fProgress = std::clamp(fProgress, 0.0f, 1.0f);
    Color4B c4 = kBarColor;
    c4.a = static_cast<uint8_t>(static_cast<float>(c4.a) * m_fBarAlpha * GetDisplayedOpacity() / 255.0f);
    Rect rc;
    if (m_eDirection == eScrollDirectionVertical)
    {
        // y grows upwards, so progress lowers the top edge: in a view 300 high with a 90 long bar,
        // halfway gives a top of 195 and a bottom of 105.
        const float fTop = sz.height - fProgress * (sz.height - fLength);
        rc = Rect(sz.width - kBarMargin - kBarWidth, fTop - fLength, kBarWidth, fLength);
    }
    else
    {
        const float fLeft = fProgress * (sz.width - fLength);
        rc = Rect(fLeft, kBarMargin, fLength, kBarWidth);
    }
    UIDraw::AddColorQuad(queue, world, rc, c4, GetGlobalZOrder());
}
