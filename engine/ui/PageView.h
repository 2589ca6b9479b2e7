#pragma once
// Horizontal pages the size of the view, swiped one at a time. Pages live in an inner container (a child of the
// view) side by side, in the order they were added; page i starts at x = i * view width.
//
// Swiping: the pages follow the finger; on release they turn to the neighbour page when the finger travelled at
// least kTurnFraction of the view's width, or flicked quickly, in that direction, else they settle back. At the
// first and the last page the content can be pulled past the end (with resistance, when bounce is on) and
// springs back. The current page index changes at the release, before the turn is drawn, so a touch-ended
// handler anywhere already reads the new index. Touch handling is on by default.

#include "engine/ui/Widget.h"

#include <functional>
#include <memory>

class PageView : public Widget
{
public:
    // A release turns the page after this fraction of the view's width...
    static constexpr float kTurnFraction = 0.15f;
    // ...or after a flick this fast (units per second) over at least kFlickDistance units.
    static constexpr float kFlickSpeed = 600.0f;
    static constexpr float kFlickDistance = 10.0f;
    // Seconds a turn (or settling back) takes.
    static constexpr float kTurnDuration = 0.3f;

    PageView();

    static std::unique_ptr<PageView> Create();

    // Appends a page (ownership passes to the view) and returns it; null in, null out.
    Node* AddPage(std::unique_ptr<Node> pPage);
    void RemoveAllPages();
    std::size_t GetPageCount() const;
    Node* GetPage(std::size_t nIndex) const;
    Node* GetInnerContainer() const { return m_pInner; }

    // -1 without pages.
    int GetCurrentPageIndex() const;
    // Turns to the page, scrolled over kTurnDuration or at once. An index outside the pages changes nothing.
    void ScrollToPage(int nIndex, bool bAnimated = true);
    // A turn (or settling back) is being drawn.
    bool IsScrolling() const { return m_bAnimating; }
    // The inner container's x: -(index * width) when resting on a page.
    float GetScrollOffset() const;

    // Called with the new index whenever the current page changes (swipe or ScrollToPage).
    void SetPageChangedCallback(std::function<void(PageView*, int)> fn) { m_fnPageChanged = std::move(fn); }

    void SetBounceEnabled(bool bEnabled) { m_bBounce = bEnabled; }
    bool IsBounceEnabled() const { return m_bBounce; }
    void SetClippingEnabled(bool bEnabled)
    {
        if (bEnabled != m_bClipping) MarkRedraw();
        m_bClipping = bEnabled;
    }
    bool IsClippingEnabled() const { return m_bClipping; }
    bool IsClippingContent() const override { return m_bClipping; }

    void SetContentSize(Size szContent) override;
    // Draws a turn while one runs.
    void Update(float fDelta) override;

protected:
    bool OnTouchBegan(Touch* pTouch, Event* pEvent) override;
    void OnTouchMoved(Touch* pTouch, Event* pEvent) override;
    void OnTouchEnded(Touch* pTouch, Event* pEvent) override;
    void OnTouchCancelled(Touch* pTouch, Event* pEvent) override;

private:
    void LayoutPages();
    void SetCurrent(int nIndex);
    void AnimateTo(float fOffset);
    void Release(float fTravel);

    Node* m_pInner = nullptr; // owned as a child
    int m_nCurrent = 0;
    bool m_bBounce = true;
    bool m_bClipping = true;
    std::function<void(PageView*, int)> m_fnPageChanged;

    bool m_bDragging = false;
    float m_fDragStartX = 0.0f;
    float m_fDragStartOffset = 0.0f;
    double m_dLastMoveTime = 0.0;
    float m_fLastMoveX = 0.0f;
    float m_fVelocity = 0.0f;

    bool m_bAnimating = false;
    float m_fAnimFrom = 0.0f;
    float m_fAnimTo = 0.0f;
    float m_fAnimElapsed = 0.0f;
};
