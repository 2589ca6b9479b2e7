// Button semantics: ended only over the button, sliding off cancels, disabled and touch-off buttons hear
// nothing and let the touch through, swallowing decides whether lower listeners see the touch at all.

#include "UITestSupport.h"

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"

namespace
{
// A button of 120x60 centred on (360, 640): it covers x 300..420, y 610..670.
constexpr Vec2 kInside(360, 640);
// Ten units inside the right edge and five below the top edge, so it is still over the button but
// far enough from the centre to count as a real move.
constexpr Vec2 kInsideToo(410, 665);
// 130 units above the button's top edge at y 670, on the same x as its centre, so only the
// vertical distance puts it outside.
constexpr Vec2 kOutside(360, 800);

// Joins the recorded events into one string, so a failed comparison prints the whole sequence:
// began followed by ended gives "began ended", and an empty list gives "". The enum value indexes
// kNames directly, so the table must stay in the order of eTouchEventType.
std::string Names(const std::vector<eTouchEventType>& vec)
{
    static const char* kNames[] = {"began", "moved", "ended", "canceled"};
    std::string str;
    for (eTouchEventType e : vec)
        str += std::string(str.empty() ? "" : " ") + kNames[e];
    return str;
}
} // namespace

class ButtonTest : public UISceneTest
{
protected:
    // The scene owns the button; the returned pointer is for looking at it only and is dangling
    // once the button has been removed and a frame has run. An empty strPressed makes a button
    // without a pressed picture.
    Button* AddButton(const std::string& strPressed = "ui_test/btn_down.png", int nLocalZ = 0)
    {
        auto pButton = Button::Create("ui_test/btn.png", strPressed, "ui_test/btn_off.png");
        EXPECT_NE(pButton, nullptr);
        pButton->SetPosition(kInside);
        Button* p = GetScene()->AddChild(std::move(pButton), nLocalZ);
        p->AddTouchEventListener(
            [this, p](Widget* pSender, eTouchEventType e)
            {
                EXPECT_EQ(pSender, p);
                m_mapEvents[p].push_back(e);
            });
        return p;
    }

    // A listener under everything that records which phases reach it.
    void AddSceneListener()
    {
        // Returning true from began claims the touch, which is what lets the ended callback run
        // later. The listener is tied to the scene itself, so buttons added as its children are
        // asked first.
        auto pListener = EventListenerTouchOneByOne::Create();
        pListener->onTouchBegan = [this](Touch*, Event*)
        {
            ++m_nSceneBegan;
            return true;
        };
        pListener->onTouchEnded = [this](Touch*, Event*) { ++m_nSceneEnded; };
        Director::GetInstance().GetEventDispatcher().AddListenerWithSceneGraphPriority(std::move(pListener),
                                                                                       GetScene());
    }

    // Keyed by address, so two overlapping buttons can be told apart. A new button may get the
    // address of a freed one, so stale entries have to be cleared when buttons are replaced.
    std::map<Button*, std::vector<eTouchEventType>> m_mapEvents;
    int m_nSceneBegan = 0;
    int m_nSceneEnded = 0;
};

TEST_F(ButtonTest, EndedOnlyWhenLiftedOverTheButton)
{
    struct Case
    {
        const char* szName;
        std::vector<Vec2> vecMoves;
        Vec2 v2Up;
        const char* szEvents;
    } cases[] = {
        {"tap", {}, kInside, "began ended"},
        {"move within", {kInsideToo}, kInsideToo, "began moved ended"},
        {"slide off", {kOutside}, kOutside, "began moved canceled"},
        {"slide off and back", {kOutside, kInside}, kInside, "began moved moved ended"},
        {"lift outside without a move", {}, kOutside, "began canceled"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.szName);
        Button* pButton = AddButton();
        // The new button may sit at the address of the one freed in the previous round and would
        // otherwise inherit its events.
        m_mapEvents.clear();
        Down(kInside);
        for (Vec2 v : c.vecMoves)
            Move(v);
        // The lift point counts on its own: in the last case no move reports the finger leaving,
        // yet the press still ends as canceled.
        Up(c.v2Up);
        EXPECT_EQ(Names(m_mapEvents[pButton]), c.szEvents);
        EXPECT_FALSE(pButton->IsHighlighted());
        pButton->RemoveFromParent();
        // A removed button is freed when a frame runs, so each case starts without the previous
        // one.
        Frames(1);
    }
}

// A press has to start on the button. A finger that lands outside and slides in never owned the
// touch, so neither the move nor the lift is reported.
TEST_F(ButtonTest, TouchBeginningElsewhereIsIgnored)
{
    Button* pButton = AddButton();
    Down(kOutside);
    Move(kInside);
    Up(kInside);
    EXPECT_TRUE(m_mapEvents[pButton].empty());
}

TEST_F(ButtonTest, AButtonScaledToNothingCannotBePressed)
{
    // Dialog buttons wait at scale 0 for their pop-in; no point of the screen may press them meanwhile.
    Button* pButton = AddButton();
    pButton->SetScale(0.0f);
    // The first two points lie within 0..120 by 0..60, so they would count as hits if screen
    // coordinates were taken for the button's own, which a zero scale must not lead to. The third
    // is the spot the button has collapsed onto.
    for (Vec2 v2 : {Vec2(10, 10), Vec2(60, 30), kInside})
    {
        Down(v2);
        Up(v2);
    }
    EXPECT_TRUE(m_mapEvents[pButton].empty());
    // The same tap works at full scale, which shows that the scale alone was blocking it.
    pButton->SetScale(1.0f);
    Down(kInside);
    Up(kInside);
    EXPECT_EQ(Names(m_mapEvents[pButton]), "began ended");
}

TEST_F(ButtonTest, PressedLookFollowsTheFinger)
{
    Button* pButton = AddButton();
    Texture* pNormal = pButton->GetCurrentTexture();
    Down(kInside);
    EXPECT_EQ(pButton->GetState(), eButtonStatePressed);
    EXPECT_NE(pButton->GetCurrentTexture(), pNormal);
    EXPECT_FALSE(pButton->IsShrunk()); // it has a pressed picture
    // Only the look changes here. The press is still tracked, which is why moving back in the next
    // step shows the pressed picture again without a new touch.
    Move(kOutside);
    EXPECT_EQ(pButton->GetState(), eButtonStateNormal);
    EXPECT_EQ(pButton->GetCurrentTexture(), pNormal);
    Move(kInside);
    EXPECT_EQ(pButton->GetState(), eButtonStatePressed);
    Up(kInside);
    EXPECT_EQ(pButton->GetState(), eButtonStateNormal);

    // Both buttons cover the same area. The higher z order gives the touch to this one, so its
    // shrinking is what the press changes.
    Button* pPlain = AddButton("", 1); // on top, without a pressed picture
    Down(kInside);
    EXPECT_TRUE(pPlain->IsShrunk());
    EXPECT_FLOAT_EQ(pPlain->GetScale(), 1.0f); // the node's own scale is untouched
    Up(kInside);
    EXPECT_FALSE(pPlain->IsShrunk());
}

TEST_F(ButtonTest, DisabledOrTouchOffButtonsHearNothingAndLetTouchesThrough)
{
    AddSceneListener();
    for (int nVariant = 0; nVariant < 2; ++nVariant)
    {
        SCOPED_TRACE(nVariant == 0 ? "disabled" : "touch off");
        Button* pButton = AddButton();
        // The scene listener lives through both variants, so its count starts again for each;
        // otherwise the second would read 2.
        m_nSceneBegan = 0;
        if (nVariant == 0)
        {
            pButton->SetEnabled(false);
            EXPECT_EQ(pButton->GetState(), eButtonStateDisabled);
            EXPECT_EQ(pButton->GetDisabledPicturePath(), "ui_test/btn_off.png");
        }
        else
            pButton->SetTouchEnabled(false);
        Down(kInside);
        Up(kInside);
        EXPECT_TRUE(m_mapEvents[pButton].empty());
        EXPECT_EQ(m_nSceneBegan, 1);
        pButton->RemoveFromParent();
        Frames(1);
    }
}

TEST_F(ButtonTest, DisablingDuringAPressEndsItSilently)
{
    Button* pButton = AddButton();
    Down(kInside);
    // The press is dropped without a canceled event, and the lift that follows is not reported
    // either.
    pButton->SetEnabled(false);
    Up(kInside);
    EXPECT_EQ(Names(m_mapEvents[pButton]), "began");
    // A full press after enabling shows that nothing of the broken one lingers. The list is not
    // cleared in between, so the expected string starts with the first "began".
    pButton->SetEnabled(true);
    Down(kInside);
    Up(kInside);
    EXPECT_EQ(Names(m_mapEvents[pButton]), "began began ended");
}

TEST_F(ButtonTest, SwallowingDecidesWhetherLowerListenersSeeTheTouch)
{
    AddSceneListener();
    Button* pLower = AddButton("", 0);
    Button* pUpper = AddButton("", 1);

    Down(kInside);
    Up(kInside);
    EXPECT_EQ(Names(m_mapEvents[pUpper]), "began ended");
    EXPECT_TRUE(m_mapEvents[pLower].empty());
    EXPECT_EQ(m_nSceneBegan, 0);

    m_mapEvents.clear();
    // The touch now passes the upper button but stops at the lower one, so the scene count stays 0
    // until that one stops swallowing too.
    pUpper->SetSwallowTouches(false);
    Down(kInside);
    Up(kInside);
    EXPECT_EQ(Names(m_mapEvents[pUpper]), "began ended");
    EXPECT_EQ(Names(m_mapEvents[pLower]), "began ended"); // the lower one swallows the rest
    EXPECT_EQ(m_nSceneBegan, 0);

    m_mapEvents.clear();
    pLower->SetSwallowTouches(false);
    Down(kInside);
    Up(kInside);
    EXPECT_EQ(m_nSceneBegan, 1);
    EXPECT_EQ(m_nSceneEnded, 1);
}

TEST_F(ButtonTest, OnlyOneFingerAtATimeAndSecondFingersPass)
{
    AddSceneListener();
    Button* pButton = AddButton();
    Down(kInside);
    Finger(1, 0, kInside); // a second finger on the same button
    Finger(1, 2, kInside);
    Up(kInside);
    EXPECT_EQ(Names(m_mapEvents[pButton]), "began ended");
    // The first finger is swallowed by the button. The second is refused because a press is
    // already running, so it falls through and is the one touch the scene counts.
    EXPECT_EQ(m_nSceneBegan, 1);
}

TEST_F(ButtonTest, CallbackMayRemoveItsButton)
{
    Button* pButton = AddButton();
    pButton->AddTouchEventListener(
        [](Widget* pSender, eTouchEventType e)
        {
            // The button leaves the tree while its own callback is still running. It must stay
            // alive until the dispatch has returned, so the child count drops at once but the
            // memory goes with the next frame.
            if (e == eTouchEventTypeEnded) pSender->RemoveFromParent();
        });
    Down(kInside);
    Up(kInside);
    EXPECT_EQ(GetScene()->GetChildrenCount(), 0u);
    Frames(1); // freed here
    // Nothing is compared here: the tap must simply not reach a listener of the freed button.
    Down(kInside);
    Up(kInside);
}

TEST_F(ButtonTest, PicturesCanBeReplacedPerState)
{
    Button* pButton = AddButton();
    UITest::WritePicture("ui_test/wide.png", 200, 80, Color4B{1, 2, 3, 255});
    EXPECT_TRUE(pButton->LoadTextures("ui_test/wide.png", "ui_test/wide.png", ""));
    // The size follows the new normal picture, from 120x60 to 200x80, and the empty third path
    // drops the disabled picture set at creation.
    EXPECT_EQ(pButton->GetContentSize(), Size(200, 80));
    EXPECT_EQ(pButton->GetPressedPicturePath(), "ui_test/wide.png");
    EXPECT_TRUE(pButton->GetDisabledPicturePath().empty());
    LogCapture log;
    EXPECT_FALSE(pButton->LoadTextureNormal("ui_test/missing.png"));
    EXPECT_EQ(pButton->GetNormalPicturePath(), "ui_test/wide.png"); // the old picture stays
    EXPECT_EQ(log.Lines().size(), 1u) << log.Joined();
}

TEST_F(ButtonTest, ButtonsClippedAwayByAScrollViewCannotBePressed)
{
    auto pView = ScrollView::Create();
    pView->SetContentSize(Size(720, 200));
    pView->SetPosition(0, 540); // shows y 540..740 of the screen
    // The content is 800 taller than the view and starts at its top, so inner y maps to screen y
    // as 540 + y - 800: 900 lands on 640 and 500 on 240.
    pView->SetInnerContainerSize(Size(720, 1000));
    ScrollView* pScroll = GetScene()->AddChild(std::move(pView));
    auto pButton = Button::Create("ui_test/btn.png");
    Button* pInner = pScroll->GetInnerContainer()->AddChild(std::move(pButton));
    std::vector<eTouchEventType> vecEvents;
    pInner->AddTouchEventListener([&](Widget*, eTouchEventType e) { vecEvents.push_back(e); });

    // The inner container's top is at the view's top: inner y 900 is screen y 640.
    pInner->SetPosition(360, 900);
    Down(Vec2(360, 640));
    Up(Vec2(360, 640));
    EXPECT_EQ(Names(vecEvents), "began ended");

    vecEvents.clear();
    // The tap hits the button's exact position, so only the view's clipping can keep the press
    // from it.
    pInner->SetPosition(360, 500); // screen y 240: outside the view
    Down(Vec2(360, 240));
    Up(Vec2(360, 240));
    EXPECT_TRUE(vecEvents.empty());
}
