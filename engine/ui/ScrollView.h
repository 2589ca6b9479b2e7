#pragma once
// A window onto a larger inner container, dragged along one axis (vertical by default). The inner container is a
// child of the view; content goes into it (GetInnerContainer), and a layout file's children of a scroll view are
// put there. The inner container is never smaller than the view.
//
// Vertical offsets: the inner container's y runs from (view height - inner height), its top at the view's top,
// to 0, its bottom at the view's bottom. A new view shows the top; resizing keeps the top edge where it was.
//
// Dragging follows the finger; on release the content glides on and slows down. With bounce on, the content can
// be pulled past its ends (with resistance) and springs back; with it off it stops at the ends. The scroll bar
// shows while the content moves and fades out shortly after. Touch handling is on by default.

#include "engine/ui/Widget.h"

#include <memory>

enum eScrollDirection : uint8_t
{
    eScrollDirectionVertical = 0,
    eScrollDirectionHorizontal = 1,
};

class ScrollView : public Widget
{
public:
    ScrollView();

    static std::unique_ptr<ScrollView> Create();

    void SetDirection(eScrollDirection eDirection);
    eScrollDirection GetDirection() const { return m_eDirection; }

    Node* GetInnerContainer() const { return m_pInner; }
    // Clamped to at least the view's size in each dimension.
    void SetInnerContainerSize(Size szInner);
    Size GetInnerContainerSize() const;
    // The inner container's position along the scrolling axis (see the offsets above).
    float GetScrollOffset() const;
    float GetMinScrollOffset() const;
    float GetMaxScrollOffset() const { return 0.0f; }

    // At once; any glide or spring stops.
    void JumpToTop();
    void JumpToBottom();
    void JumpToLeft();
    void JumpToRight();
    // 0: top, 100: bottom.
    void JumpToPercentVertical(float fPercent);
    // 0: left, 100: right.
    void JumpToPercentHorizontal(float fPercent);

    void SetBounceEnabled(bool bEnabled) { m_bBounce = bEnabled; }
    bool IsBounceEnabled() const { return m_bBounce; }
    void SetScrollBarEnabled(bool bEnabled)
    {
        if (bEnabled != m_bScrollBar) MarkRedraw();
        m_bScrollBar = bEnabled;
    }
    bool IsScrollBarEnabled() const { return m_bScrollBar; }
    // The scroll bar's current opacity, 0..1 (0 when switched off or faded out).
    float GetScrollBarOpacity() const { return m_bScrollBar ? m_fBarAlpha : 0.0f; }
    void SetClippingEnabled(bool bEnabled)
    {
        if (bEnabled != m_bClipping) MarkRedraw();
        m_bClipping = bEnabled;
    }
    bool IsClippingEnabled() const { return m_bClipping; }
    bool IsClippingContent() const override { return m_bClipping; }
    // Gliding or springing back.
    bool IsAutoScrolling() const { return m_eMotion != eMotionNone; }

    void SetContentSize(Size szContent) override;
    // Glide, spring and scroll-bar fade, while any of them runs.
    void Update(float fDelta) override;

protected:
    bool OnTouchBegan(Touch* pTouch, Event* pEvent) override;
    void OnTouchMoved(Touch* pTouch, Event* pEvent) override;
    void OnTouchEnded(Touch* pTouch, Event* pEvent) override;
    void OnTouchCancelled(Touch* pTouch, Event* pEvent) override;
    void DrawOverlay(RenderQueue& queue, const AffineTransform& world) override;

private:
    enum eMotion
    {
        eMotionNone,
        eMotionGlide,
        eMotionSpring,
    };

    float Axis(Vec2 v) const { return m_eDirection == eScrollDirectionVertical ? v.y : v.x; }
    float ViewLength() const;
    float InnerLength() const;
    void SetScrollOffset(float fOffset);
    void ClampKeepingTop(float fTopGap);
    void StopMotion();
    void ReleaseDrag();
    void StartStepping();
    void ShowBar();

    Node* m_pInner = nullptr; // owned as a child
    eScrollDirection m_eDirection = eScrollDirectionVertical;
    bool m_bBounce = true;
    bool m_bScrollBar = true;
    bool m_bClipping = true;

    bool m_bDragging = false;
    float m_fDragStartTouch = 0.0f;
    float m_fDragStartOffset = 0.0f;
    double m_dLastMoveTime = 0.0;
    float m_fLastMovePos = 0.0f;
    float m_fVelocity = 0.0f; // units per second along the axis

    eMotion m_eMotion = eMotionNone;
    float m_fBarAlpha = 0.0f;
    float m_fBarIdle = 0.0f; // seconds since the content last moved
    bool m_bStepping = false;
};
