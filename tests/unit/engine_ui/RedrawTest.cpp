// Redraw on change: a still screen draws nothing, and every kind of change to what a frame shows draws exactly the
// next frame. Each frame here is a host frame: Tick, then Render only when the director asks for it. Every frame
// left undrawn is also checked to draw the same picture as the last drawn one.

#include "UITestSupport.h"

#include "engine/action/Actions.h"
#include "engine/core/ClippingNode.h"
#include "engine/core/Director.h"
#include "engine/core/Event.h"
#include "engine/core/LayerColor.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/Scramble.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/BitmapLabel.h"
#include "engine/ui/Button.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ProgressBar.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>

namespace
{
// One host frame's time. Tests turn durations into frame counts with it: 0.1 s is 6 frames, 0.5 s
// is 30, 10 s is 600.
constexpr float kStep = 1.0f / 60.0f;

// The pieces of a small screen that the changes act on.
struct Screen
{
    // Plain pointers to nodes the scene tree owns. A change may remove one of them, after which
    // its pointer must not be used again; pOutside has no parent, so the struct owns it.
    Scene* pScene = nullptr;
    Node* pGroup = nullptr;
    Sprite* pSprite = nullptr;
    LayerColor* pLayer = nullptr;
    BitmapLabel* pLabel = nullptr;
    Button* pButton = nullptr;
    ProgressBar* pBar = nullptr;
    Panel* pPanel = nullptr;
    ClippingNode* pClip = nullptr;
    std::unique_ptr<Node> pOutside; // in no scene
};

struct ChangeCase
{
    const char* szName;
    std::function<void(Screen&)> fnChange;
    // The drawn picture differs afterwards (input and the surface draw a frame whatever they change).
    bool bPictureChanges = true;
};

// Every test starts from the same small screen at rest, with m_drawn holding its picture, so any
// frame drawn later comes from what the test itself did.
class RedrawTest : public UISceneTest
{
protected:
    void SetUp() override
    {
        UISceneTest::SetUp();
        // A picture for the cases that swap one picture for another on the sprite and the panel.
        // It has to be on disk before a case asks for it by name.
        UITest::WritePicture("ui_test/redraw_other.png", 40, 20, Color4B{0, 0, 250, 255});
        m_screen.pScene = GetScene();
        // The sprite hangs under a plain group, not directly under the scene, so the "OfAParent"
        // cases can change the group and show up only through the child that inherits from it.
        m_screen.pGroup = GetScene()->AddChild(Node::Create());
        m_screen.pSprite = m_screen.pGroup->AddChild(Sprite::Create("ui_test/logo.png"));
        m_screen.pSprite->SetPosition(200, 300);
        m_screen.pLayer = GetScene()->AddChild(LayerColor::Create(Color4B{20, 30, 40, 200}, 100, 50));
        // Two lines of unequal length: with a single line, or two equal ones, a change of
        // alignment would have no short line to shift and the Alignment case could show nothing.
        m_screen.pLabel = GetScene()->AddChild(BitmapLabel::Create("12\n1", "ui_test/digits.fnt"));
        m_screen.pLabel->SetPosition(400, 900);
        m_screen.pButton = GetScene()->AddChild(Button::Create("ui_test/btn.png"));
        m_screen.pButton->SetPosition(360, 640);
        // The starting value 40 matters twice: ProgressBarPercent moves away from it to 70, and
        // the test that sets values already there sets 40 again.
        m_screen.pBar = GetScene()->AddChild(ProgressBar::Create("ui_test/bar.png", 40.0f));
        m_screen.pBar->SetPosition(360, 100);
        m_screen.pPanel = GetScene()->AddChild(Panel::CreateWithColor(Color4B{90, 0, 0, 255}, 60, 60));
        m_screen.pPanel->SetPosition(600, 1100);
        // The stencil is a 30x30 layer and the sprite added below is what it clips. Without that
        // child, inverting or moving the stencil would leave the picture as it was.
        m_screen.pClip = GetScene()->AddChild(ClippingNode::Create(LayerColor::Create(Color4B{}, 30, 30)));
        m_screen.pClip->SetPosition(50, 1000);
        m_screen.pClip->AddChild(Sprite::Create("ui_test/btn_down.png"));
        Settle();
    }

    // One host frame; true when it was drawn. An undrawn frame must draw what the last drawn one did.
    bool Frame()
    {
        Director& director = Director::GetInstance();
        // The tick comes before the question because actions, timers and arriving pictures make
        // their changes inside it, and those changes must count for this same frame.
        director.Tick(kStep);
        if (director.NeedsDraw())
        {
            director.Render(m_drawn);
            return true;
        }
        // A separate queue keeps m_drawn as the last drawn frame. The comparison catches the
        // opposite error to a needless draw: a change that altered the picture without asking for
        // a frame.
        RenderQueue now;
        director.FillQueue(now);
        EXPECT_TRUE(now.DrawsSameAs(m_drawn)) << "an undrawn frame would have drawn something new";
        return false;
    }

    // Runs all nFrames frames, drawn or not, and counts the drawn ones. The undrawn ones still
    // pass through the picture check in Frame, so an expected count of 0 also proves the picture
    // stood still.
    int DrawnFrames(int nFrames)
    {
        int nDrawn = 0;
        for (int i = 0; i < nFrames; ++i)
            nDrawn += Frame() ? 1 : 0;
        return nDrawn;
    }

    void Settle()
    {
        // Building the screen asks for draws, so up to five frames may use them up. The three
        // frames after that must all be quiet; a failure here is fatal and, coming from SetUp,
        // keeps the test body from running.
        for (int i = 0; i < 5 && Director::GetInstance().NeedsDraw(); ++i)
            Frame();
        ASSERT_EQ(DrawnFrames(3), 0) << "the screen does not come to rest";
    }

    Screen m_screen;
    // The queue of the last drawn frame. Only a drawn frame replaces it, so it can be several
    // ticks old.
    RenderQueue m_drawn;
};

// Each change must differ from what SetUp left, as a setter given its present value draws nothing:
// the sprite goes from x 200 to 210, for example. The last field is false where a frame is due
// although the picture stays the same. The touch at (360, 640) lands on the button's position, the
// one at (700, 20) on no node.
const ChangeCase kChanges[] = {
    {"Position", [](Screen& s) { s.pSprite->SetPosition(210, 300); }},
    {"PositionOfAParent", [](Screen& s) { s.pGroup->SetPositionY(5); }},
    {"Rotation", [](Screen& s) { s.pSprite->SetRotation(15); }},
    {"Scale", [](Screen& s) { s.pSprite->SetScaleX(1.5f); }},
    {"Anchor", [](Screen& s) { s.pSprite->SetAnchorPoint(Vec2(0, 0)); }},
    {"ContentSize", [](Screen& s) { s.pLayer->SetContentSize(Size(120, 50)); }},
    {"Opacity", [](Screen& s) { s.pSprite->SetOpacity(128); }},
    {"OpacityOfAParent", [](Screen& s) { s.pGroup->SetOpacity(100); }},
    {"Hidden", [](Screen& s) { s.pSprite->SetVisible(false); }},
    {"Colour", [](Screen& s) { s.pLayer->SetColor(Color3B{200, 0, 0}); }},
    {"ColourOfAParent", [](Screen& s) { s.pGroup->SetColor(Color3B{0, 200, 0}); }},
    {"Picture", [](Screen& s) { s.pSprite->SetTexture("ui_test/redraw_other.png"); }},
    {"PartOfThePicture", [](Screen& s) { s.pSprite->SetTextureRect(Rect(0, 0, 50, 50)); }},
    {"Flip", [](Screen& s) { s.pSprite->SetFlippedX(true); }},
    {"Grayscale", [](Screen& s) { s.pSprite->SetGrayscale(true); }},
    {"Blend", [](Screen& s) { s.pSprite->SetBlendFunc(BlendFunc{1, 1}); }},
    {"Text", [](Screen& s) { s.pLabel->SetString("21"); }},
    {"Alignment", [](Screen& s) { s.pLabel->SetAlignment(eTextAlignRight); }},
    {"LocalDrawingOrder", [](Screen& s) { s.pLayer->SetLocalZOrder(-5); }},
    {"GlobalDrawingOrder", [](Screen& s) { s.pLayer->SetGlobalZOrder(3); }},
    {"ChildAdded", [](Screen& s) { s.pGroup->AddChild(Sprite::Create("ui_test/btn.png")); }},
    {"ChildRemoved", [](Screen& s) { s.pSprite->RemoveFromParent(); }},
    {"ChildDetached", [](Screen& s) { Director::GetInstance().BuryNode(s.pLayer->DetachFromParent()); }},
    {"ProgressBarPercent", [](Screen& s) { s.pBar->SetPercent(70); }},
    {"ButtonDisabled", [](Screen& s) { s.pButton->SetEnabled(false); }},
    {"PanelColour", [](Screen& s) { s.pPanel->SetBackgroundColor(Color4B{0, 90, 0, 255}); }},
    {"PanelPicture", [](Screen& s) { s.pPanel->SetBackgroundImage("ui_test/redraw_other.png"); }},
    {"ClipInverted", [](Screen& s) { s.pClip->SetInverted(true); }},
    {"StencilMoved", [](Screen& s) { s.pClip->GetStencil()->SetPosition(5, 5); }},
    {"ButtonPressed", [](Screen&) { Director::GetInstance().DispatchTouch(0, eTouchPhaseBegan, Vec2(360, 640)); }},
    {"TouchOnNothing",
     [](Screen&) { Director::GetInstance().DispatchTouch(3, eTouchPhaseBegan, Vec2(700, 20)); }, false},
    {"BackKey", [](Screen&) { Director::GetInstance().DispatchKeyReleased(kKeyBack); }, false},
    {"SurfaceResized", [](Screen&) { Director::GetInstance().SetFrameSize(360, 640); }, false},
    {"SurfaceExposed", [](Screen&) { Director::GetInstance().RequestRedraw(); }, false},
    {"ShownAgain", [](Screen&) { Director::GetInstance().StartAnimation(); }, false},
    {"SceneReplaced", [](Screen&) { Director::GetInstance().ReplaceScene(Scene::Create()); }},
};

class RedrawChange : public RedrawTest, public ::testing::WithParamInterface<ChangeCase>
{
};

// The case name becomes the end of the test's name, as in
// Kinds/RedrawChange.DrawsExactlyTheNextFrame/Position, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, RedrawChange, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.szName); });
} // namespace

TEST_P(RedrawChange, DrawsExactlyTheNextFrame)
{
    // A copy, since the drawn frame below overwrites m_drawn.
    const RenderQueue before = m_drawn;
    GetParam().fnChange(m_screen);
    EXPECT_TRUE(Frame()) << "the frame after the change is not drawn";
    if (GetParam().bPictureChanges) EXPECT_FALSE(m_drawn.DrawsSameAs(before)) << "the change shows nothing";
    EXPECT_EQ(DrawnFrames(5), 0) << "frames after the change are drawn too";
}

TEST_F(RedrawTest, StillScreenWithIdleUpdatesDrawsNothingForTenSeconds)
{
    // Per-frame work that shows nothing: a schedule, a timer and a delay.
    int nCalls = 0;
    // The first schedule can run at most once per tick, 600 times here, so a count above 600 shows
    // that the half-second timer ran as well. The delay ends after 180 frames, which puts its end
    // inside the quiet stretch too.
    m_screen.pGroup->Schedule([&](float) { ++nCalls; }, 0.0f, "idle");
    m_screen.pGroup->Schedule([&](float) { ++nCalls; }, 0.5f, "timer");
    m_screen.pGroup->RunAction(DelayTime::Create(3.0f));
    EXPECT_EQ(DrawnFrames(600), 0);
    EXPECT_GT(nCalls, 600);
    // At least, not exactly, 600: the quiet frames that Settle ran in SetUp are in the difference
    // as well.
    EXPECT_EQ(Director::GetInstance().GetTotalFrames() - Director::GetInstance().GetDrawnFrames() >= 600, true);
}

TEST_F(RedrawTest, SettingTheValuesAlreadyThereDrawsNothing)
{
    // One setter that asks for a frame without comparing old and new values is enough to make the
    // first of the three frames drawn and fail the test.
    Sprite& sprite = *m_screen.pSprite;
    sprite.SetPosition(sprite.GetPosition());
    sprite.SetRotation(sprite.GetRotation());
    sprite.SetScale(sprite.GetScaleX(), sprite.GetScaleY());
    sprite.SetAnchorPoint(sprite.GetAnchorPoint());
    sprite.SetContentSize(sprite.GetContentSize());
    sprite.SetOpacity(sprite.GetOpacity());
    sprite.SetColor(sprite.GetColor());
    sprite.SetVisible(true);
    sprite.SetLocalZOrder(sprite.GetLocalZOrder());
    sprite.SetGlobalZOrder(sprite.GetGlobalZOrder());
    sprite.SetGrayscale(false);
    sprite.SetBlendFunc(sprite.GetBlendFunc());
    m_screen.pLabel->SetString(m_screen.pLabel->GetString());
    m_screen.pBar->SetPercent(40.0f);
    m_screen.pButton->SetEnabled(true);
    m_screen.pClip->SetInverted(false);
    EXPECT_EQ(DrawnFrames(3), 0);
}

TEST_F(RedrawTest, RunningActionDrawsEachOfItsFramesThenStops)
{
    m_screen.pSprite->RunAction(MoveBy::Create(0.1f, Vec2(60, 0)));
    // Six frames of movement: each is drawn, the last lands on the target; nothing after.
    EXPECT_EQ(DrawnFrames(6), 6);
    EXPECT_EQ(m_screen.pSprite->GetPosition(), Vec2(260, 300));
    EXPECT_EQ(DrawnFrames(30), 0);

    // A delay before a move draws nothing until the move begins.
    std::vector<std::unique_ptr<FiniteTimeAction>> vec;
    // The delay takes 30 ticks, so 29 are surely quiet and the count stops short of the tick where
    // delay meets fade. The fade's 0.05 s is three steps, hence three drawn frames among the next
    // ten and none once it is done.
    vec.push_back(DelayTime::Create(0.5f));
    vec.push_back(FadeTo::Create(0.05f, 10));
    m_screen.pSprite->RunAction(Sequence::Create(std::move(vec)));
    EXPECT_EQ(DrawnFrames(29), 0);
    EXPECT_EQ(DrawnFrames(10), 3);
}

TEST_F(RedrawTest, FadeBetweenScenesDrawsEveryFrameUntilItEnds)
{
    Director::GetInstance().ReplaceSceneWithFade(Scene::Create(), 0.5f);
    // 0.5 s is 30 frames. The transition must be over with the last of them, or the ten frames
    // after it would not be quiet.
    EXPECT_EQ(DrawnFrames(30), 30);
    EXPECT_FALSE(Director::GetInstance().IsInTransition());
    EXPECT_EQ(DrawnFrames(10), 0);
}

TEST_F(RedrawTest, ArrivingPictureDrawsTheNextFrame)
{
    // The loader reads pictures stored scrambled, as the build stores them.
    std::ifstream in(UITest::AssetRoot() + "ui_test/btn_off.png", std::ios::binary);
    std::vector<uint8_t> vecBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ScrambleBytes(vecBytes.data(), vecBytes.size());
    // The stream is a temporary, so it is closed and the file complete at the end of this
    // statement, before the loader is asked for it.
    std::ofstream(UITest::AssetRoot() + "ui_test/redraw_late.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(vecBytes.data()), static_cast<std::streamsize>(vecBytes.size()));
    Sprite* pLate = GetScene()->AddChild(Sprite::Create());
    // Adding the sprite asks for a frame of its own. Drawing it here leaves the picture's arrival
    // as the only reason for the next one.
    EXPECT_EQ(DrawnFrames(1), 1);
    TextureCache::GetInstance().AddImageAsync("ui_test/redraw_late.png", [pLate](Texture* p) { pLate->SetTexture(p); });
    // Waiting here makes the result independent of how fast the loading runs: the picture is ready
    // before the next tick, which then calls the callback.
    TextureCache::GetInstance().WaitForAsyncWork();
    EXPECT_EQ(DrawnFrames(1), 1); // delivered by this frame's tick
    EXPECT_NE(pLate->GetTexture(), nullptr);
    EXPECT_EQ(DrawnFrames(3), 0);
}

TEST_F(RedrawTest, WithRedrawOnChangeOffEveryFrameIsDrawn)
{
    Director::GetInstance().SetRedrawOnChange(false);
    EXPECT_EQ(DrawnFrames(20), 20);
    // Switching back must leave no request behind from the frames drawn meanwhile, so the very
    // next frame is quiet again.
    Director::GetInstance().SetRedrawOnChange(true);
    EXPECT_EQ(DrawnFrames(20), 0);
}

namespace
{
constexpr double kForever = std::numeric_limits<double>::infinity();

struct QuietCase
{
    const char* szName;
    std::function<void(Screen&)> fnSetUp;
    double fQuiet; // expected Director::GetQuietSeconds right after
};

// Infinity means that no tick has anything to do, 0 that the very next one has. A delay counts as
// 0 although it shows nothing, because a running action is stepped on each tick.
const QuietCase kQuietCases[] = {
    {"StillScreen", [](Screen&) {}, kForever},
    {"PendingDraw", [](Screen& s) { s.pSprite->SetPosition(1, 2); }, 0.0},
    {"RedrawOnChangeOff", [](Screen&) { Director::GetInstance().SetRedrawOnChange(false); }, 0.0},
    {"EveryFrameUpdate", [](Screen& s) { s.pGroup->Schedule([](float) {}, 0.0f, "idle"); }, 0.0},
    {"Timer", [](Screen& s) { s.pGroup->Schedule([](float) {}, 0.5f, "timer"); }, 0.5},
    {"TwoTimers",
     [](Screen& s)
     {
         // Two timers on different nodes: the nearer one decides, so the answer is 0.75 and not 2.
         s.pGroup->Schedule([](float) {}, 2.0f, "slow");
         s.pSprite->ScheduleOnce([](float) {}, 0.75f, "once");
     },
     0.75},
    {"NodeOutOfTheScene",
     [](Screen& s)
     {
         // In the running scene the update and the move would each give 0 and the timer 0.5. The
         // answer is still infinity, because a node outside the scene is not ticked.
         s.pOutside = Node::Create();
         s.pOutside->Schedule([](float) {}, 0.5f, "timer");
         s.pOutside->ScheduleUpdate();
         s.pOutside->RunAction(MoveBy::Create(0.5f, Vec2(1, 0)));
     },
     kForever},
    {"Move", [](Screen& s) { s.pSprite->RunAction(MoveBy::Create(0.5f, Vec2(1, 0))); }, 0.0},
    {"Delay", [](Screen& s) { s.pSprite->RunAction(DelayTime::Create(3.0f)); }, 0.0},
    {"Fade", [](Screen&) { Director::GetInstance().ReplaceSceneWithFade(Scene::Create(), 0.5f); }, 0.0},
    {"NodeToFree",
     [](Screen& s)
     {
         Director::GetInstance().BuryNode(s.pLayer->DetachFromParent());
         // Detaching the layer also asks for a draw, which would give 0 by itself. With that
         // request cleared, the 0 can only come from the node waiting to be freed.
         Redraw::Clear();
     },
     0.0},
    {"CallAfterTheNextDrawnFrame", [](Screen&) { Director::GetInstance().CallAfterFrameDrawn([] {}); }, 0.0},
    {"PictureOnItsWay",
     [](Screen&) { TextureCache::GetInstance().AddImageAsync("ui_test/btn_off.png", [](Texture*) {}); }, 0.0},
};

class QuietTime : public RedrawTest, public ::testing::WithParamInterface<QuietCase>
{
protected:
    void TearDown() override
    {
        // The PictureOnItsWay case ends with its load still under way, so this comes before the
        // fixture is taken down.
        TextureCache::GetInstance().FinishAsync();
        RedrawTest::TearDown();
    }
};

INSTANTIATE_TEST_SUITE_P(Kinds, QuietTime, ::testing::ValuesIn(kQuietCases),
                         [](const ::testing::TestParamInfo<QuietCase>& info) { return std::string(info.param.szName); });
} // namespace

TEST_P(QuietTime, IsTheTimeUntilATickDoesSomething)
{
    GetParam().fnSetUp(m_screen);
    // Asked with no tick in between, as a tick would use up a pending draw or bring the timers
    // closer.
    const double fQuiet = Director::GetInstance().GetQuietSeconds();
    // Infinity needs its own branch: the distance between two infinities is not a number, so a
    // tolerance says nothing about it.
    if (std::isinf(GetParam().fQuiet))
        EXPECT_TRUE(std::isinf(fQuiet)) << fQuiet;
    else
        EXPECT_NEAR(fQuiet, GetParam().fQuiet, 1e-9);
}

TEST_F(RedrawTest, QuietTicksCallNothingAndTheTimerFiresOnTheTickItWouldHave)
{
    // A timer that shows something: the quiet time counts down tick by tick, no tick before it is due calls
    // anything or asks for a draw, and it fires on its 30th tick (0.5 s of 1/60 s ticks) as ever.
    int nCalls = 0;
    uint64_t nCalledOnTick = 0;
    m_screen.pSprite->Schedule(
        [&](float)
        {
            ++nCalls;
            nCalledOnTick = Director::GetInstance().GetTotalFrames();
            // The opacity differs on each call, 101 on the first, so each firing changes the
            // picture and asks for a draw.
            m_screen.pSprite->SetOpacity(static_cast<uint8_t>(100 + nCalls));
        },
        0.5f, "blink");
    Director& director = Director::GetInstance();
    const uint64_t nStart = director.GetTotalFrames();
    for (int i = 0; i < 29; ++i)
    {
        EXPECT_NEAR(director.GetQuietSeconds(), 0.5 - i * static_cast<double>(kStep), 1e-5) << "tick " << i;
        EXPECT_FALSE(Frame());
    }
    EXPECT_EQ(nCalls, 0);
    // As a float, 1/60 is slightly too large, about 0.01666666754, so 29 steps leave about
    // 0.01666664 s of the half second: just under one step, and the 30th tick reaches the timer.
    EXPECT_LT(director.GetQuietSeconds(), kStep);
    EXPECT_TRUE(Frame());
    EXPECT_EQ(nCalls, 1);
    // The callback reads the frame count during the tick, so this also fixes that the tick has
    // already counted itself when timers run.
    EXPECT_EQ(nCalledOnTick, nStart + 30);
    EXPECT_NEAR(director.GetQuietSeconds(), 0.5, 1e-5) << "the next call is a whole interval away";
}
