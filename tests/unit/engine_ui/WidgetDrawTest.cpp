// What the widgets hand to the renderer: the pressed shrink, the greyed disabled look, the cut progress bar,
// panel fills, the clip around scrolling content, and sizes in design units for pictures of any density.

#include "UITestSupport.h"

#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/ScrollView.h"

#include <functional>
#include <string>

namespace
{
std::vector<RenderCommand> Draw(Node* pRoot)
{
    // The tree is visited with an identity transform, so the vertices come out in scene
    // coordinates. The commands are returned by value because the queue ends with this function.
    RenderQueue queue;
    pRoot->Visit(queue, AffineTransform());
    return queue.GetCommands();
}

// x range of a quad.
std::pair<float, float> SpanX(const QuadCommand& q)
{
    // Corner 0 is the lower left and corner 1 the lower right, so these two give the full width of
    // an unrotated quad.
    return {q.v[0].x, q.v[1].x};
}
} // namespace

class WidgetDrawTest : public UISceneTest
{
};

TEST_F(WidgetDrawTest, ButtonWithoutPressedPictureShrinksAboutItsCentreWhilePressed)
{
    Button* pButton = GetScene()->AddChild(Button::Create("ui_test/btn.png"));
    pButton->SetPosition(360, 640); // 120x60 about its centre: x 300..420
    auto vec = Draw(GetScene());
    // The scene itself adds no command, so the button's quad is the only one.
    ASSERT_EQ(vec.size(), 1u);
    EXPECT_EQ(SpanX(vec[0].quad), std::make_pair(300.0f, 420.0f));

    Down(Vec2(360, 640));
    // Drawn without a frame in between: the pressed look has to apply at once, not through an
    // animation.
    vec = Draw(GetScene());
    ASSERT_EQ(vec.size(), 1u);
    // Half of the 120 unit width, scaled. Equal distances on both sides of x 360 show that the
    // button shrinks about its centre and not about a corner.
    const float fHalf = 60.0f * Button::kPressedScale;
    EXPECT_NEAR(vec[0].quad.v[0].x, 360 - fHalf, 1e-3f);
    EXPECT_NEAR(vec[0].quad.v[1].x, 360 + fHalf, 1e-3f);
    EXPECT_NEAR(vec[0].quad.v[0].y, 640 - 30.0f * Button::kPressedScale, 1e-3f);
    Up(Vec2(360, 640));
    vec = Draw(GetScene());
    EXPECT_EQ(SpanX(vec[0].quad), std::make_pair(300.0f, 420.0f));
}

TEST_F(WidgetDrawTest, DisabledButtonUsesItsPictureOrIsGreyed)
{
    // The arguments are the normal, pressed and disabled pictures; an empty name leaves that state
    // without one.
    Button* pWith = GetScene()->AddChild(Button::Create("ui_test/btn.png", "", "ui_test/btn_off.png"));
    Button* pWithout = GetScene()->AddChild(Button::Create("ui_test/btn.png"));
    pWith->SetEnabled(false);
    pWithout->SetEnabled(false);
    const auto vec = Draw(GetScene());
    // Commands follow the order in which the children were added, so index 0 is the button with a
    // disabled picture.
    ASSERT_EQ(vec.size(), 2u);
    EXPECT_EQ(vec[0].quad.pTexture->GetPath().find("btn_off.png") != std::string::npos, true);
    EXPECT_EQ(vec[0].quad.eProg, eProgram::eProgramTexture);
    // The name "btn_off.png" does not contain "btn.png", so this match proves that the normal
    // picture is in use, with only the program changed.
    EXPECT_NE(vec[1].quad.pTexture->GetPath().find("btn.png"), std::string::npos);
    EXPECT_EQ(vec[1].quad.eProg, eProgram::eProgramGrayscale);
}

TEST_F(WidgetDrawTest, ProgressBarDrawsThePictureCutAtItsPercentage)
{
    ProgressBar* pBar = GetScene()->AddChild(ProgressBar::Create("ui_test/bar.png")); // 200x10
    // With the anchor at the lower left the bar starts at x 0, so the expected x values are plain
    // distances along the bar.
    pBar->SetAnchorPoint(Vec2(0, 0));
    struct Case
    {
        float fPercent;
        eBarDirection eDirection;
        // The quad and its texture range are cut together, so the picture is cropped and not
        // squeezed. At 40 % of 200 units the bar is 80 wide; filled from the right it covers
        // 120..200, which is u 0.6..1.
        float fX0, fX1, fU0, fU1;
    } cases[] = {
        {40, eBarDirectionLeftToRight, 0, 80, 0.0f, 0.4f},
        {40, eBarDirectionRightToLeft, 120, 200, 0.6f, 1.0f},
        {100, eBarDirectionLeftToRight, 0, 200, 0.0f, 1.0f},
        {250, eBarDirectionLeftToRight, 0, 200, 0.0f, 1.0f}, // clamped
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fPercent);
        pBar->SetPercent(c.fPercent);
        pBar->SetDirection(c.eDirection);
        const auto vec = Draw(GetScene());
        ASSERT_EQ(vec.size(), 1u);
        EXPECT_FLOAT_EQ(vec[0].quad.v[0].x, c.fX0);
        EXPECT_FLOAT_EQ(vec[0].quad.v[1].x, c.fX1);
        EXPECT_FLOAT_EQ(vec[0].quad.v[0].u, c.fU0);
        EXPECT_FLOAT_EQ(vec[0].quad.v[1].u, c.fU1);
    }
    pBar->SetPercent(0);
    // An empty bar adds no command at all, not a quad of zero width.
    EXPECT_TRUE(Draw(GetScene()).empty());
    pBar->SetPercent(-5);
    EXPECT_FLOAT_EQ(pBar->GetPercent(), 0.0f);
}

// Art made at 1.5 pixels per unit must come out at the same design size as art at one pixel per unit, showing the
// whole picture (or the same part of it): every widget sizes itself by the picture's units, not its pixels.
TEST_F(WidgetDrawTest, PicturesOfAnyDensityGiveTheSameUnitSizeAndTheWholePicture)
{
    UITest::WritePicture("ui_test/dense.png", 90, 30, Color4B{200, 100, 50, 255}); // 60 x 20 units at 1.5
    struct Maker
    {
        const char* szKind;
        std::function<Node*(Scene*)> fnMake;
        // Only the half filled progress bar overrides this default, as it ends in the middle of
        // the picture.
        float fCutU = 1.0f; // the u the quad ends at
    };
    const Maker makers[] = {
        {"sprite", [](Scene* p) { return p->AddChild(Sprite::Create("ui_test/dense.png")); }},
        {"image view", [](Scene* p) { return p->AddChild(ImageView::Create("ui_test/dense.png")); }},
        {"button", [](Scene* p) { return p->AddChild(Button::Create("ui_test/dense.png")); }},
        {"progress bar at 50%", [](Scene* p) { return p->AddChild(ProgressBar::Create("ui_test/dense.png", 50.0f)); },
         0.5f},
        {"panel",
         [](Scene* p)
         {
             Panel* pPanel = p->AddChild(Panel::Create());
             // A panel keeps the size it is given and stretches its background over it, so this
             // size is set by hand and the size check below skips panels.
             pPanel->SetContentSize(Size(60, 20));
             pPanel->SetBackgroundImage("ui_test/dense.png");
             return pPanel;
         }},
    };
    const struct
    {
        float fScale;
        // The expected size is the 90 x 30 pixels divided by the scale: 90 / 1.5 = 60 and 30 / 1.5
        // = 20.
        Size szUnits;
    } scales[] = {{1.0f, Size(90, 30)}, {1.5f, Size(60, 20)}, {3.0f, Size(30, 10)}};
    for (const auto& scale : scales)
        for (const Maker& maker : makers)
        {
            SCOPED_TRACE(std::string(maker.szKind) + " at " + std::to_string(scale.fScale));
            // The cache is emptied before the scale changes, so that each widget loads its picture
            // under the scale being tested.
            TextureCache::GetInstance().RemoveAllTextures();
            TextureCache::GetInstance().SetFileContentScale(scale.fScale);
            Node* pNode = maker.fnMake(GetScene());
            ASSERT_NE(pNode, nullptr);
            const bool bPanel = std::string(maker.szKind) == "panel";
            if (!bPanel)
            {
                EXPECT_EQ(pNode->GetContentSize(), scale.szUnits);
            }
            const auto vec = Draw(GetScene());
            ASSERT_EQ(vec.size(), 1u);
            const QuadCommand& q = vec[0].quad;
            ASSERT_NE(q.pTexture, nullptr);
            EXPECT_EQ(q.pTexture->GetPixelWidth(), 90); // GL still gets every pixel
            EXPECT_FLOAT_EQ(q.v[0].u, 0.0f);
            EXPECT_FLOAT_EQ(q.v[1].u, maker.fCutU);
            // Corner 2 lies on the top edge, where v is 0, and corner 0 on the bottom edge, where
            // v is 1: the picture is shown upright and in full height.
            EXPECT_FLOAT_EQ(q.v[2].v, 0.0f);
            EXPECT_FLOAT_EQ(q.v[0].v, 1.0f);
            // Each widget is removed again, as the next pass expects exactly one command from the
            // whole scene.
            GetScene()->RemoveChild(pNode);
        }
}

TEST_F(WidgetDrawTest, PanelFillFadesWithItsOpacityAndClipsWhenAsked)
{
    Panel* pPanel = GetScene()->AddChild(Panel::CreateWithColor(Color4B{0, 0, 0, 128}, 100, 50));
    pPanel->AddChild(Panel::CreateWithColor(Color4B{255, 255, 255, 255}, 10, 10));
    // Opacity multiplies the colour's alpha: 128 * 128 / 255 is about 64 for the fill, and 255 *
    // 128 / 255 = 128 for the opaque child.
    pPanel->SetOpacity(128);
    auto vec = Draw(GetScene());
    ASSERT_EQ(vec.size(), 2u);
    EXPECT_EQ(vec[0].quad.v[0].color.a, 64);  // 128 of 128
    EXPECT_EQ(vec[1].quad.v[0].color.a, 128); // the child fades with its parent

    pPanel->SetClippingEnabled(true);
    vec = Draw(GetScene());
    // The two quads from before plus four for the clip: begin, stencil rectangle, start of content
    // and end.
    ASSERT_EQ(vec.size(), 6u);
    EXPECT_EQ(vec[0].kind, RenderCommand::eKind::eKindClipBegin);
    EXPECT_EQ(vec[1].kind, RenderCommand::eKind::eKindQuad); // the stencil: the panel's rectangle
    EXPECT_EQ(SpanX(vec[1].quad), std::make_pair(0.0f, 100.0f));
    EXPECT_EQ(vec[2].kind, RenderCommand::eKind::eKindClipContent);
    EXPECT_EQ(vec[3].quad.v[0].color.a, 64); // the fill and the child, inside the clip
    EXPECT_EQ(vec[4].quad.v[0].color.a, 128);
    EXPECT_EQ(vec[5].kind, RenderCommand::eKind::eKindClipEnd);
}

TEST_F(WidgetDrawTest, ScrollViewClipsItsContentAndMovesIt)
{
    auto pView = ScrollView::Create();
    pView->SetContentSize(Size(400, 600));
    pView->SetInnerContainerSize(Size(400, 1000));
    ScrollView* p = GetScene()->AddChild(std::move(pView));
    // The entry belongs to the inner container and not to the view, so its position counts from
    // the bottom of the 1000 unit content.
    Panel* pEntry = p->GetInnerContainer()->AddChild(Panel::CreateWithColor(Color4B{9, 9, 9, 255}, 400, 100));
    pEntry->SetPosition(0, 900); // the top entry
    auto vec = Draw(GetScene());
    // Clip begin, stencil, start of content, the entry and clip end, which puts the entry's quad
    // at index 3.
    ASSERT_EQ(vec.size(), 5u);
    EXPECT_EQ(vec[0].kind, RenderCommand::eKind::eKindClipBegin);
    EXPECT_FLOAT_EQ(vec[3].quad.v[0].y, 500.0f); // 900 - 400 of hidden inner height: the view's top slot
    p->JumpToBottom();
    vec = Draw(GetScene());
    // At the bottom the offset is 0, so the entry keeps its inner position of 900, beyond the
    // view's top edge at 600. Its quad is still handed over, and hiding it is left to the clip.
    EXPECT_FLOAT_EQ(vec[3].quad.v[0].y, 900.0f); // above the view: clipped by the stencil
}
