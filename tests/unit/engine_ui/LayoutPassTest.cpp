// The layout pass on the screens the game meets: one 720x1280 layout, fitted to a 9:19.5 phone (720x1560 design
// units at fixed width) and a 3:4 tablet (960x1280 at fixed height).

#include "UITestSupport.h"

#include "engine/core/Node.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/PageView.h"
#include "engine/ui/Panel.h"

namespace
{
struct Expected
{
    const char* szPath; // names joined by '/'
    float fX, fY;       // position
    float fW, fH;       // content size
};

Node* Find(Node* pRoot, const std::string& strPath)
{
    Node* p = pRoot;
    size_t nStart = 0;
    while (p != nullptr && nStart <= strPath.size())
    {
        const size_t nEnd = std::min(strPath.find('/', nStart), strPath.size());
        p = p->GetChildByName(strPath.substr(nStart, nEnd - nStart));
        nStart = nEnd + 1;
    }
    return p;
}

// What the rules of ui_pass.json say, worked out by hand for a screen of W x H.
std::vector<Expected> ExpectedFor(float W, float H)
{
    return {
        {"top_left", 20, H - 30 - 50, 100, 50},
        {"bottom_right", W - 10 - 50, 40 + 30, 100, 60},
        {"centred", W / 2 + 100, H / 2 + 50, 200, 100},
        {"percent", W * 0.25f, H * 0.75f, 10, 10},
        {"stretch", 0, 0, W, H * 0.1f},
        {"band", 30, H - 100 - 40, W - 60, 40},
        {"scaled", 50, H - 50, 50, 50}, // a 2x scaled 50x50 box is 100x100
        {"fixed", 123, 456, 10, 10},    // no rules: stays where the file put it
        {"half", W / 2 - 50, 777, 100, 10},
        {"bar", 0, H - 120, W, 120},
        {"bar/pause", W - 16 - 40, 60, 80, 80}, // against its parent, the bar
    };
}
} // namespace

class LayoutPassTest : public UISceneTest
{
};

TEST_F(LayoutPassTest, PinsEdgesCentresPercentagesAndStretchesOnEveryScreen)
{
    for (Size screen : {Size(720, 1560), Size(960, 1280), Size(720, 1280)})
    {
        SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
        std::unique_ptr<Node> pRoot = LayoutLoader::Load(UITest::LayoutPath("ui_pass"));
        ASSERT_NE(pRoot, nullptr);
        LayoutLoader::ApplyLayout(pRoot.get(), screen);
        EXPECT_EQ(pRoot->GetContentSize(), screen);
        for (const Expected& e : ExpectedFor(screen.width, screen.height))
        {
            SCOPED_TRACE(e.szPath);
            Node* p = Find(pRoot.get(), e.szPath);
            ASSERT_NE(p, nullptr);
            EXPECT_NEAR(p->GetPositionX(), e.fX, 1e-3f);
            EXPECT_NEAR(p->GetPositionY(), e.fY, 1e-3f);
            EXPECT_NEAR(p->GetContentSize().width, e.fW, 1e-3f);
            EXPECT_NEAR(p->GetContentSize().height, e.fH, 1e-3f);
        }
        // Running the pass again changes nothing.
        LayoutLoader::ApplyLayout(pRoot.get(), screen);
        EXPECT_NEAR(Find(pRoot.get(), "bar/pause")->GetPositionX(), screen.width - 56, 1e-3f);
        EXPECT_NEAR(Find(pRoot.get(), "band")->GetContentSize().width, screen.width - 60, 1e-3f);
    }
}

TEST_F(LayoutPassTest, ChangingScreensMovesPinnedNodesWithTheEdges)
{
    std::unique_ptr<Node> pRoot = LayoutLoader::Load(UITest::LayoutPath("ui_pass"));
    ASSERT_NE(pRoot, nullptr);
    LayoutLoader::ApplyLayout(pRoot.get(), Size(720, 1560));
    LayoutLoader::ApplyLayout(pRoot.get(), Size(960, 1280));
    EXPECT_NEAR(Find(pRoot.get(), "top_left")->GetPositionY(), 1280 - 80, 1e-3f);
    EXPECT_NEAR(Find(pRoot.get(), "bottom_right")->GetPositionX(), 960 - 60, 1e-3f);
    EXPECT_NEAR(Find(pRoot.get(), "stretch")->GetContentSize().width, 960, 1e-3f);
}

TEST_F(LayoutPassTest, IgnoredAnchorsAndPagesAreFittedSensibly)
{
    auto pRoot = Panel::Create();
    // A node placed by its origin: the pin puts its origin at the margin, whatever its anchor.
    auto pLayerLike = Panel::Create();
    pLayerLike->SetContentSize(Size(100, 100));
    pLayerLike->SetAnchorPoint(Vec2(0.5f, 0.5f));
    pLayerLike->SetIgnoreAnchorPointForPosition(true);
    LayoutRules rules;
    rules.m_bPinRight = true;
    rules.m_fMarginRight = 10;
    pLayerLike->SetLayoutRules(rules);
    Node* pLayer = pRoot->AddChild(std::move(pLayerLike));

    // Pages with a full-width rule take the view's width, not the width of all pages together.
    auto pView = PageView::Create();
    pView->SetContentSize(Size(500, 300));
    LayoutRules full;
    full.m_bStretchWidth = true;
    full.m_bStretchHeight = true;
    for (int i = 0; i < 3; ++i)
    {
        auto pPage = Panel::Create();
        pPage->SetLayoutRules(full);
        pView->AddPage(std::move(pPage));
    }
    LayoutRules viewRules;
    viewRules.m_bStretchWidth = true;
    pView->SetLayoutRules(viewRules);
    PageView* pPages = pRoot->AddChild(std::move(pView));

    LayoutLoader::ApplyLayout(pRoot.get(), Size(800, 600));
    EXPECT_NEAR(pLayer->GetPositionX(), 800 - 10 - 100, 1e-3f);
    EXPECT_NEAR(pPages->GetContentSize().width, 800, 1e-3f);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(pPages->GetPage(i)->GetContentSize(), Size(800, 300)) << i;
        EXPECT_NEAR(pPages->GetPage(i)->GetPositionX(), 800.0f * static_cast<float>(i), 1e-3f) << i;
    }
}
