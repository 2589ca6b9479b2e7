/*
 * Keeps the pages side by side in one inner container and shows a page by moving that container's
 * x. A touch records where finger and container were, moves shift the container and refine a
 * smoothed speed, and the release picks the page, stores it as current and starts the eased run
 * that Update draws. m_bDragging and m_bAnimating tell whether the finger or Update moves the
 * container. Changes to the page list or the view's size go through LayoutPages, which puts the
 * container back on the current page unless a finger holds it.
 */
#include "engine/ui/PageView.h"

#include "engine/core/Director.h"
#include "engine/core/Event.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kPullResistance = 0.5f;
constexpr float kMaxPullFraction = 0.3f;
} // namespace

PageView::PageView()
{
    m_pInner = AddChild(Node::Create());
    SetTouchEnabled(true);
}

std::unique_ptr<PageView> PageView::Create()
{
    return std::make_unique<PageView>();
}

Node* PageView::AddPage(std::unique_ptr<Node> pPage)
{
    Node* pRaw = m_pInner->AddChild(std::move(pPage));
    if (pRaw != nullptr) LayoutPages();
    return pRaw;
}

// Ends the drag first, since LayoutPages leaves the container where it is while a finger holds it.
// The index returns to 0 without a call to the page-changed callback.
void PageView::RemoveAllPages()
{
    m_pInner->RemoveAllChildren();
    m_bAnimating = false;
    m_bDragging = false;
    m_nCurrent = 0;
    LayoutPages();
}

std::size_t PageView::GetPageCount() const
{
    return m_pInner->GetChildrenCount();
}

Node* PageView::GetPage(std::size_t nIndex) const
{
    const std::vector<Node*>& vecPages = m_pInner->GetChildren();
    return nIndex < vecPages.size() ? vecPages[nIndex] : nullptr;
}

int PageView::GetCurrentPageIndex() const
{
    return GetPageCount() == 0 ? -1 : m_nCurrent;
}

float PageView::GetScrollOffset() const
{
    return m_pInner->GetPositionX();
}

// Places each page by its anchor point. In a view 400 wide, page 1 with width 400, scale 1 and
// anchor x 0.5 goes to 400 + 200 = 600, so its left edge lands on 400.
void PageView::LayoutPages()
{
    const Size szView = GetContentSize();
    const std::vector<Node*>& vecPages = m_pInner->GetChildren();
    const float fCount = static_cast<float>(vecPages.size());
    m_pInner->SetContentSize(Size(szView.width * std::max(1.0f, fCount), szView.height));
    for (std::size_t i = 0; i < vecPages.size(); ++i)
    {
        Node* pPage = vecPages[i];
        const Size sz = pPage->GetContentSize();
        const Vec2 anchor = pPage->IsIgnoreAnchorPointForPosition() ? Vec2() : pPage->GetAnchorPoint();
        pPage->SetPosition(static_cast<float>(i) * szView.width + anchor.x * sz.width * std::fabs(pPage->GetScaleX()),
                           anchor.y * sz.height * std::fabs(pPage->GetScaleY()));
    }
    // The count becomes an int before 1 is taken off, so an empty view gives -1, raised to 0, and
    // not a huge unsigned number.
    m_nCurrent = std::clamp(m_nCurrent, 0, std::max(0, static_cast<int>(vecPages.size()) - 1));
    if (!m_bDragging)
    {
        m_bAnimating = false;
        m_pInner->SetPosition(-static_cast<float>(m_nCurrent) * szView.width, 0.0f);
    }
}

void PageView::SetContentSize(Size szContent)
{
    Widget::SetContentSize(szContent);
    LayoutPages();
}

void PageView::SetCurrent(int nIndex)
{
    if (nIndex == m_nCurrent) return;
    m_nCurrent = nIndex;
    if (m_fnPageChanged)
    {
        // A copy is called, so the handler may replace the callback without destroying the
        // function that is running.
        auto fn = m_fnPageChanged;
        fn(this, nIndex);
    }
}

void PageView::ScrollToPage(int nIndex, bool bAnimated)
{
    if (nIndex < 0 || nIndex >= static_cast<int>(GetPageCount())) return;
    m_bDragging = false;
    const float fTarget = -static_cast<float>(nIndex) * GetContentSize().width;
    SetCurrent(nIndex);
    // An animated turn moves only through Update, so a view that is not running goes to its target
    // at once.
    if (bAnimated && IsRunning())
        AnimateTo(fTarget);
    else
    {
        m_bAnimating = false;
        m_pInner->SetPositionX(fTarget);
    }
}

// Starts from the drawn position, so a new target during a turn causes no jump. The clock
// restarts, but the update is scheduled only when no turn was running.
void PageView::AnimateTo(float fOffset)
{
    m_fAnimFrom = GetScrollOffset();
    m_fAnimTo = fOffset;
    m_fAnimElapsed = 0.0f;
    if (!m_bAnimating)
    {
        m_bAnimating = true;
        ScheduleUpdate();
    }
}

void PageView::Update(float fDelta)
{
    // LayoutPages, RemoveAllPages and ScrollToPage stop a turn by clearing the flag alone; the
    // schedule is dropped here on the next call.
    if (!m_bAnimating)
    {
        UnscheduleUpdate();
        return;
    }
    m_fAnimElapsed += fDelta;
    const float t = std::min(1.0f, m_fAnimElapsed / kTurnDuration);
    const float fEase = 1.0f - (1.0f - t) * (1.0f - t) * (1.0f - t); // ease out: fast start, soft landing
    m_pInner->SetPositionX(m_fAnimFrom + (m_fAnimTo - m_fAnimFrom) * fEase);
    if (t >= 1.0f)
    {
        m_bAnimating = false;
        UnscheduleUpdate();
    }
}

bool PageView::OnTouchBegan(Touch* pTouch, Event* pEvent)
{
    if (GetPageCount() == 0 || !Widget::OnTouchBegan(pTouch, pEvent)) return false;
    // Catching the pages mid-turn continues from where they are drawn.
    m_bAnimating = false;
    UnscheduleUpdate();
    m_bDragging = true;
    m_fDragStartX = pTouch->GetLocation().x;
    m_fDragStartOffset = GetScrollOffset();
    m_dLastMoveTime = Director::GetInstance().GetTotalTime();
    m_fLastMoveX = m_fDragStartX;
    m_fVelocity = 0.0f;
    return true;
}

void PageView::OnTouchMoved(Touch* pTouch, Event* pEvent)
{
    if (m_bDragging && pTouch->GetId() == GetTrackedTouchId())
    {
        const float fWidth = GetContentSize().width;
        const float fX = pTouch->GetLocation().x;
        const float fMax = 0.0f;
        const float fMin = -static_cast<float>(GetPageCount() - 1) * fWidth;
        float fOffset = m_fDragStartOffset + (fX - m_fDragStartX);
        if (m_bBounce)
        {
            // At width 400, a finger 100 past the end pulls the pages 50; the pull stops growing
            // at 120, reached with the finger 240 past.
            const float fLimit = fWidth * kMaxPullFraction;
            if (fOffset > fMax)
                fOffset = fMax + std::min((fOffset - fMax) * kPullResistance, fLimit);
            else if (fOffset < fMin)
                fOffset = fMin - std::min((fMin - fOffset) * kPullResistance, fLimit);
        }
        else
            fOffset = std::clamp(fOffset, fMin, fMax);
        m_pInner->SetPositionX(fOffset);

        const double dNow = Director::GetInstance().GetTotalTime();
        const double dDt = dNow - m_dLastMoveTime;
        // Moves with the same clock time would divide by zero. The last position is left alone
        // then, so their travel counts in the next sample.
        if (dDt > 1e-6)
        {
            m_fVelocity = m_fVelocity * 0.4f + static_cast<float>((fX - m_fLastMoveX) / dDt) * 0.6f;
            m_dLastMoveTime = dNow;
            m_fLastMoveX = fX;
        }
    }
    Widget::OnTouchMoved(pTouch, pEvent);
}

// Chooses the page from the finger's travel, negative towards the next page. At width 400 a slow
// drag turns from 60 units on; a flick needs only 10. The clamp keeps the first and last page in
// place, and AnimateTo runs even for an unchanged page, to settle it back.
void PageView::Release(float fTravel)
{
    m_bDragging = false;
    if (Director::GetInstance().GetTotalTime() - m_dLastMoveTime > 0.1) m_fVelocity = 0.0f;
    const float fWidth = GetContentSize().width;
    int nTarget = m_nCurrent;
    // Speed and travel must agree in sign, so a finger moving back as it lifts does not count as a
    // flick.
    const bool bFlick = std::fabs(fTravel) >= kFlickDistance && std::fabs(m_fVelocity) >= kFlickSpeed &&
                        (m_fVelocity < 0.0f) == (fTravel < 0.0f);
    if (fTravel <= -fWidth * kTurnFraction || (bFlick && fTravel < 0.0f))
        ++nTarget;
    else if (fTravel >= fWidth * kTurnFraction || (bFlick && fTravel > 0.0f))
        --nTarget;
    nTarget = std::clamp(nTarget, 0, static_cast<int>(GetPageCount()) - 1);
    SetCurrent(nTarget);
    AnimateTo(-static_cast<float>(nTarget) * fWidth);
}

void PageView::OnTouchEnded(Touch* pTouch, Event* pEvent)
{
    if (m_bDragging && pTouch->GetId() == GetTrackedTouchId()) Release(pTouch->GetLocation().x - m_fDragStartX);
    Widget::OnTouchEnded(pTouch, pEvent);
}

void PageView::OnTouchCancelled(Touch* pTouch, Event* pEvent)
{
    if (m_bDragging && pTouch->GetId() == GetTrackedTouchId())
        Release(0.0f); // settle back on the page that was showing
    Widget::OnTouchCancelled(pTouch, pEvent);
}
