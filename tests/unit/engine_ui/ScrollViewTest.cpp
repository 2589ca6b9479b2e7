// Scroll view: inner container size, jumps, dragging within the ends, bounce and the scroll bar switches.

#include "UITestSupport.h"

#include "engine/core/Scene.h"
#include "engine/ui/ScrollView.h"

namespace
{
constexpr Vec2 kMid(200, 500); // inside the view (x 0..400, y 200..800)
}

class ScrollViewTest : public UISceneTest
{
protected:
    // The view is sized before its inner container, because the inner size is held to at least the
    // view's own. The scene takes ownership, so the returned pointer is good only while the view
    // stays in the tree.
    ScrollView* AddView(Size szInner)
    {
        auto pView = ScrollView::Create();
        pView->SetContentSize(Size(400, 600));
        pView->SetPosition(0, 200);
        pView->SetInnerContainerSize(szInner);
        return GetScene()->AddChild(std::move(pView));
    }
};

TEST_F(ScrollViewTest, InnerSizeIsNeverBelowTheViewAndANewViewShowsTheTop)
{
    ScrollView* pView = AddView(Size(400, 1500));
    EXPECT_EQ(pView->GetInnerContainerSize(), Size(400, 1500));
    // At the top the offset is the view height minus the inner height, here -900. At the bottom it
    // is 0, so offsets run from negative to zero.
    EXPECT_FLOAT_EQ(pView->GetScrollOffset(), 600.0f - 1500.0f);

    // Both dimensions lie below the view's and are raised to 400 x 600. Nothing is left to scroll,
    // so the two ends meet at 0.
    pView->SetInnerContainerSize(Size(100, 300));
    EXPECT_EQ(pView->GetInnerContainerSize(), Size(400, 600));
    EXPECT_FLOAT_EQ(pView->GetScrollOffset(), 0.0f);
    EXPECT_FLOAT_EQ(pView->GetMinScrollOffset(), 0.0f);

    // Growing the list keeps its top edge at the view's top.
    pView->SetInnerContainerSize(Size(400, 1000));
    EXPECT_FLOAT_EQ(pView->GetScrollOffset(), -400.0f);
}

TEST_F(ScrollViewTest, JumpsPlaceTheInnerContainerExactly)
{
    ScrollView* pView = AddView(Size(400, 1500));
    pView->JumpToBottom();
    EXPECT_FLOAT_EQ(pView->GetScrollOffset(), 0.0f);
    pView->JumpToTop();
    EXPECT_FLOAT_EQ(pView->GetScrollOffset(), -900.0f);
    // The percentage counts from the top: halfway through a range of 900 is -900 + 450 = -450.
    pView->JumpToPercentVertical(50);
    EXPECT_FLOAT_EQ(pView->GetScrollOffset(), -450.0f);
    pView->JumpToPercentVertical(0); // the game's "jump to the top"
    EXPECT_FLOAT_EQ(pView->GetScrollOffset(), -900.0f);
    pView->JumpToPercentVertical(250); // clamped
    EXPECT_FLOAT_EQ(pView->GetScrollOffset(), 0.0f);
}

TEST_F(ScrollViewTest, DraggingMovesTheContentWithinItsEnds)
{
    ScrollView* pView = AddView(Size(400, 1500));
    // Up by 200 (later entries come into view), then the finger rests before it lifts.
    Down(kMid);
    // Twenty moves of 10 units with a frame between them carry the content from -900 to -700, the
    // full finger travel, since no end is reached.
    for (int i = 1; i <= 20; ++i)
    {
        Frames(1);
        Move(Vec2(kMid.x, kMid.y + 10.0f * static_cast<float>(i)));
    }
    EXPECT_NEAR(pView->GetScrollOffset(), -700.0f, 1e-3f);
    // These frames without a move let the finger come to rest. Without them the release would
    // follow directly on the movement, as in the flick test, and the content could glide on.
    Frames(10);
    Up(Vec2(kMid.x, kMid.y + 200));
    Frames(60);
    EXPECT_NEAR(pView->GetScrollOffset(), -700.0f, 1e-3f); // a resting finger does not fling
    EXPECT_FALSE(pView->IsAutoScrolling());
}

TEST_F(ScrollViewTest, BounceLetsTheContentPastAnEndAndSpringsBack)
{
    // Both settings get the same drag on a fresh view, so the result of one pass cannot carry over
    // into the next.
    for (bool bBounce : {true, false})
    {
        SCOPED_TRACE(bBounce ? "bounce" : "no bounce");
        ScrollView* pView = AddView(Size(400, 1500));
        pView->SetBounceEnabled(bBounce);
        Down(kMid);
        Frames(1);
        Move(Vec2(kMid.x, kMid.y - 200)); // down, past the top
        if (bBounce)
        {
            EXPECT_LT(pView->GetScrollOffset(), -900.0f);
            // Following the finger one to one would give -900 - 200 = -1100. Staying above that
            // shows that only part of the travel is applied beyond the end.
            EXPECT_GT(pView->GetScrollOffset(), -1100.0f); // with resistance
        }
        else
            EXPECT_FLOAT_EQ(pView->GetScrollOffset(), -900.0f);
        Frames(10);
        Up(Vec2(kMid.x, kMid.y - 200));
        // Two seconds are enough for the spring back to finish. Without bounce the content was at
        // its end all along and must simply stay there.
        Frames(120);
        EXPECT_NEAR(pView->GetScrollOffset(), -900.0f, 1e-3f);
        EXPECT_FALSE(pView->IsAutoScrolling());
        // The view goes before the next pass adds another at the same place, so that touches at
        // kMid can reach only one view.
        pView->RemoveFromParent();
        Frames(1);
    }
}

TEST_F(ScrollViewTest, AFlickGlidesOnAndStopsInsideTheEnds)
{
    // The inner height of 3000 gives a range of 2400 units, which leaves the glide plenty of room
    // after a drag of only 60.
    ScrollView* pView = AddView(Size(400, 3000));
    Drag(kMid, Vec2(kMid.x, kMid.y + 60), 3); // fast
    // Taken after the finger has lifted, so any later increase comes from the glide and not from
    // the drag.
    const float fAtRelease = pView->GetScrollOffset();
    EXPECT_TRUE(pView->IsAutoScrolling());
    Frames(240);
    EXPECT_FALSE(pView->IsAutoScrolling());
    EXPECT_GT(pView->GetScrollOffset(), fAtRelease);
    EXPECT_LE(pView->GetScrollOffset(), 0.0f);
    EXPECT_GE(pView->GetScrollOffset(), pView->GetMinScrollOffset());
}

TEST_F(ScrollViewTest, TouchOffAndScrollBarSwitches)
{
    ScrollView* pView = AddView(Size(400, 1500));
    // Dragging is off, so the view must keep its starting offset and the bar, which appears on
    // movement, must stay hidden.
    pView->SetTouchEnabled(false);
    Drag(kMid, Vec2(kMid.x, kMid.y + 200), 20);
    EXPECT_FLOAT_EQ(pView->GetScrollOffset(), -900.0f);
    EXPECT_FLOAT_EQ(pView->GetScrollBarOpacity(), 0.0f);

    pView->SetTouchEnabled(true);
    Drag(kMid, Vec2(kMid.x, kMid.y + 200), 20);
    EXPECT_GT(pView->GetScrollBarOpacity(), 0.0f); // shown while it moves
    // Three seconds cover both the rest of the movement and the fading of the bar.
    Frames(180);
    EXPECT_FLOAT_EQ(pView->GetScrollBarOpacity(), 0.0f); // faded out afterwards

    // The bar is already invisible here, so the next drag has to prove that movement no longer
    // brings it back.
    pView->SetScrollBarEnabled(false);
    Drag(kMid, Vec2(kMid.x, kMid.y + 100), 20);
    EXPECT_FLOAT_EQ(pView->GetScrollBarOpacity(), 0.0f);
}
