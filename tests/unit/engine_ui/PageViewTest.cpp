// Page view: swipes turn one page at a time, the index changes at the release, the ends bounce, and turning
// to a page works at once or scrolled.

#include "UITestSupport.h"

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/PageView.h"
#include "engine/ui/Panel.h"

namespace
{
constexpr float kWidth = 720.0f;
constexpr Vec2 kMid(360, 600); // inside the view (y 200..1000)
} // namespace

class PageViewTest : public UISceneTest
{
protected:
    PageView* AddPages(int nPages)
    {
        auto pView = PageView::Create();
        pView->SetContentSize(Size(kWidth, 800));
        pView->SetPosition(0, 200);
        for (int i = 0; i < nPages; ++i)
        {
            auto pPage = Panel::Create();
            pPage->SetContentSize(Size(kWidth, 800));
            pPage->SetName("page" + std::to_string(i));
            pView->AddPage(std::move(pPage));
        }
        m_pView = GetScene()->AddChild(std::move(pView));
        m_pView->SetPageChangedCallback([this](PageView*, int n) { m_vecTurns.push_back(n); });
        return m_pView;
    }
    void Settle() { Frames(30); } // half a second: longer than any turn

    PageView* m_pView = nullptr;
    std::vector<int> m_vecTurns;
};

TEST_F(PageViewTest, SwipesTurnOnePageAndTheIndexChangesAtRelease)
{
    struct Case
    {
        const char* szName;
        int nStartPage;
        float fTravel; // finger travel in x, over 20 frames (slow: no flick)
        int nExpected;
    } cases[] = {
        {"left by a third", 0, -240, 1},    {"left by a whole page", 0, -700, 1}, // one page per swipe
        {"right by a third", 2, 240, 1},    {"too short", 1, -60, 1},
        {"too short back", 1, 60, 1},       {"past the first page", 0, 300, 0},
        {"past the last page", 2, -300, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.szName);
        AddPages(3);
        m_pView->ScrollToPage(c.nStartPage, false);
        m_vecTurns.clear();
        // Read the index from a scene listener's touch-ended handler, as the level selection does.
        int nIndexAtRelease = -2;
        auto pListener = EventListenerTouchOneByOne::Create();
        pListener->onTouchBegan = [](Touch*, Event*) { return true; };
        pListener->onTouchEnded = [&](Touch*, Event*) { nIndexAtRelease = m_pView->GetCurrentPageIndex(); };
        Director::GetInstance().GetEventDispatcher().AddListenerWithSceneGraphPriority(std::move(pListener),
                                                                                       GetScene());
        m_pView->SetSwallowTouches(false);

        Drag(kMid, Vec2(kMid.x + c.fTravel, kMid.y), 20);
        EXPECT_EQ(nIndexAtRelease, c.nExpected);
        EXPECT_EQ(m_pView->GetCurrentPageIndex(), c.nExpected);
        Settle();
        EXPECT_FALSE(m_pView->IsScrolling());
        EXPECT_NEAR(m_pView->GetScrollOffset(), -kWidth * static_cast<float>(c.nExpected), 1e-3f);
        EXPECT_EQ(m_vecTurns.size(), c.nExpected == c.nStartPage ? 0u : 1u);

        Director::GetInstance().GetEventDispatcher().RemoveListenersForNode(GetScene());
        m_pView->RemoveFromParent();
        Frames(1);
    }
}

TEST_F(PageViewTest, AQuickFlickTurnsAPage)
{
    AddPages(3);
    Drag(kMid, Vec2(kMid.x - 60, kMid.y), 2); // 60 units in two frames: 1800 units per second
    EXPECT_EQ(m_pView->GetCurrentPageIndex(), 1);
}

TEST_F(PageViewTest, EndsBounceWithBounceOnAndStopWithItOff)
{
    for (bool bBounce : {true, false})
    {
        SCOPED_TRACE(bBounce ? "bounce" : "no bounce");
        AddPages(2);
        m_pView->SetBounceEnabled(bBounce);
        Down(kMid);
        Frames(1);
        Move(Vec2(kMid.x + 200, kMid.y)); // pull the first page to the right
        if (bBounce)
        {
            EXPECT_GT(m_pView->GetScrollOffset(), 0.0f);
            EXPECT_LT(m_pView->GetScrollOffset(), 200.0f); // with resistance
        }
        else
            EXPECT_FLOAT_EQ(m_pView->GetScrollOffset(), 0.0f);
        Frames(1);
        Up(Vec2(kMid.x + 200, kMid.y));
        Settle();
        EXPECT_EQ(m_pView->GetCurrentPageIndex(), 0);
        EXPECT_NEAR(m_pView->GetScrollOffset(), 0.0f, 1e-3f);
        m_pView->RemoveFromParent();
        Frames(1);
    }
}

TEST_F(PageViewTest, ScrollToPageAtOnceOrScrolled)
{
    AddPages(4);
    m_pView->ScrollToPage(2, false);
    EXPECT_EQ(m_pView->GetCurrentPageIndex(), 2);
    EXPECT_FLOAT_EQ(m_pView->GetScrollOffset(), -2 * kWidth);

    m_pView->ScrollToPage(1);
    EXPECT_EQ(m_pView->GetCurrentPageIndex(), 1);
    EXPECT_TRUE(m_pView->IsScrolling());
    Frames(6); // 0.1 s of 0.3 s: on its way
    EXPECT_LT(m_pView->GetScrollOffset(), -kWidth);
    EXPECT_GT(m_pView->GetScrollOffset(), -2 * kWidth);
    Frames(13);
    EXPECT_FALSE(m_pView->IsScrolling());
    EXPECT_FLOAT_EQ(m_pView->GetScrollOffset(), -kWidth);
    EXPECT_EQ(m_vecTurns, (std::vector<int>{2, 1}));

    for (int nBad : {-1, 4, 100})
    {
        m_pView->ScrollToPage(nBad, false);
        EXPECT_EQ(m_pView->GetCurrentPageIndex(), 1) << nBad;
    }
}

TEST_F(PageViewTest, PagesLieSideBySideAndFollowTheViewWidth)
{
    AddPages(3);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(m_pView->GetPage(i)->GetPositionX(), kWidth * static_cast<float>(i));
    m_pView->ScrollToPage(2, false);
    m_pView->SetContentSize(Size(960, 800)); // a wider screen
    EXPECT_FLOAT_EQ(m_pView->GetPage(1)->GetPositionX(), 960.0f);
    EXPECT_FLOAT_EQ(m_pView->GetScrollOffset(), -1920.0f);
    EXPECT_EQ(m_pView->GetCurrentPageIndex(), 2);

    m_pView->RemoveAllPages();
    EXPECT_EQ(m_pView->GetPageCount(), 0u);
    EXPECT_EQ(m_pView->GetCurrentPageIndex(), -1);
}

TEST_F(PageViewTest, TouchOffMeansNoSwipe)
{
    AddPages(3);
    m_pView->SetTouchEnabled(false);
    Drag(kMid, Vec2(kMid.x - 400, kMid.y), 20);
    Settle();
    EXPECT_EQ(m_pView->GetCurrentPageIndex(), 0);
    EXPECT_FLOAT_EQ(m_pView->GetScrollOffset(), 0.0f);
}

TEST_F(PageViewTest, SwipingOnANonSwallowingButtonTurnsThePage)
{
    // The level selection's case: the page moves under the finger and the button still hears its touch.
    AddPages(2);
    auto pButton = Button::Create("ui_test/btn.png");
    pButton->SetPosition(360, 400); // page space: screen (360, 600)
    pButton->SetSwallowTouches(false);
    std::vector<eTouchEventType> vecEvents;
    pButton->AddTouchEventListener([&](Widget*, eTouchEventType e) { vecEvents.push_back(e); });
    m_pView->GetPage(0)->AddChild(std::move(pButton));

    Drag(kMid, Vec2(kMid.x - 300, kMid.y), 20);
    EXPECT_EQ(m_pView->GetCurrentPageIndex(), 1);
    ASSERT_FALSE(vecEvents.empty());
    EXPECT_EQ(vecEvents.front(), eTouchEventTypeBegan);
    // The button travelled with the finger, so the finger was still over it when lifted: the game's own
    // 5-unit rule, not the button, tells a swipe from a press.
    EXPECT_EQ(vecEvents.back(), eTouchEventTypeEnded);
}
