// A compiled layout source gives back its tree, its properties and its rules; bad files are refused with one
// log line naming them.

#include "UITestSupport.h"

#include "engine/core/Node.h"
#include "engine/store/FileUtils.h"
#include "engine/ui/BitmapLabel.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/PageView.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/ScrollView.h"

#include <fstream>

namespace
{
// Reads the file byte for byte, without newline translation. A file that cannot be opened gives an
// empty vector, so callers check the size before indexing into it.
std::vector<uint8_t> ReadBytes(const std::string& strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Finds a child by name and checks its class, with a separate message for each failure. A missing
// child fails both checks, since casting null gives null. It uses EXPECT because ASSERT cannot
// return from a function with a result, so callers assert on the pointer before using it.
template <class T> T* Child(Node* pParent, const char* szName)
{
    Node* p = pParent->GetChildByName(szName);
    EXPECT_NE(p, nullptr) << szName;
    T* pTyped = dynamic_cast<T*>(p);
    EXPECT_NE(pTyped, nullptr) << szName << " has the wrong class";
    return pTyped;
}
} // namespace

// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class LayoutLoaderTest : public UISceneTest
{
};

TEST_F(LayoutLoaderTest, SourceCompilesAndLoadsWithEveryProperty)
{
    LogCapture log;
    // The root owns the whole tree, so the raw pointers taken from it below are good only while
    // pRoot lives.
    std::unique_ptr<Node> pRoot = LayoutLoader::Load(UITest::LayoutPath("ui_sample"));
    ASSERT_NE(pRoot, nullptr) << log.Joined();
    EXPECT_TRUE(log.Lines().empty()) << log.Joined();
    EXPECT_EQ(pRoot->GetName(), "root");
    EXPECT_EQ(pRoot->GetContentSize(), Size(720, 1280));
    // Seven children: logo, btn_play, loading_bar, sv, pv, frame and mask, each looked up below.
    ASSERT_EQ(pRoot->GetChildrenCount(), 7u);

    auto* pLogo = Child<ImageView>(pRoot.get(), "logo");
    ASSERT_NE(pLogo, nullptr);
    EXPECT_EQ(pLogo->GetTag(), 7);
    EXPECT_EQ(pLogo->GetLocalZOrder(), 3);
    EXPECT_EQ(pLogo->GetPosition(), Vec2(360, 1000));
    EXPECT_EQ(pLogo->GetAnchorPoint(), Vec2(0.5f, 0.5f)); // the sprite default
    EXPECT_EQ(pLogo->GetContentSize(), Size(200, 100));   // the picture's size
    EXPECT_FLOAT_EQ(pLogo->GetScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(pLogo->GetScaleY(), 0.5f);
    EXPECT_FLOAT_EQ(pLogo->GetRotation(), 30.0f);
    EXPECT_EQ(pLogo->GetOpacity(), 128);
    EXPECT_EQ(pLogo->GetColor(), (Color3B{255, 0, 10}));
    EXPECT_TRUE(pLogo->IsFlippedX());
    EXPECT_EQ(pLogo->GetPicturePath(), "ui_test/logo.png");
    // Loading stores the rules without applying them: the logo is still at y 1000 above, although
    // a top margin of 40 in a 1280 high root would put it higher.
    EXPECT_TRUE(pLogo->GetLayoutRules().m_bPinTop);
    EXPECT_FLOAT_EQ(pLogo->GetLayoutRules().m_fMarginTop, 40.0f);
    EXPECT_TRUE(pLogo->GetLayoutRules().m_bCenterHorizontal);
    EXPECT_FALSE(pLogo->GetLayoutRules().m_bPinBottom);

    auto* pButton = Child<Button>(pRoot.get(), "btn_play");
    ASSERT_NE(pButton, nullptr);
    EXPECT_EQ(pButton->GetAnchorPoint(), Vec2(0.0f, 1.0f));
    EXPECT_EQ(pButton->GetContentSize(), Size(120, 60));
    EXPECT_EQ(pButton->GetNormalPicturePath(), "ui_test/btn.png");
    EXPECT_EQ(pButton->GetPressedPicturePath(), "ui_test/btn_down.png");
    EXPECT_EQ(pButton->GetDisabledPicturePath(), "ui_test/btn_off.png");
    // Enabled and touch-enabled are separate flags. The file turns the first off, and the second
    // must stay on.
    EXPECT_FALSE(pButton->IsEnabled());
    EXPECT_FALSE(pButton->IsSwallowTouches());
    EXPECT_TRUE(pButton->IsTouchEnabled());
    EXPECT_EQ(pButton->GetTitleText(), "GO");
    ASSERT_NE(pButton->GetTitleLabel(), nullptr);
    // The title colour goes to the label inside the button, so it is read from there and not from
    // the button.
    EXPECT_EQ(pButton->GetTitleLabel()->GetColor(), (Color3B{10, 20, 30}));
    EXPECT_TRUE(pButton->GetLayoutRules().m_bPinLeft && pButton->GetLayoutRules().m_bPinBottom);
    EXPECT_FLOAT_EQ(pButton->GetLayoutRules().m_fMarginLeft, 20.0f);
    EXPECT_FLOAT_EQ(pButton->GetLayoutRules().m_fMarginBottom, 30.0f);
    // The number is a child of the button, so it is looked up there; from the root it takes the
    // recursive search further down.
    auto* pNumber = Child<BitmapLabel>(pButton, "number");
    ASSERT_NE(pNumber, nullptr);
    EXPECT_EQ(pNumber->GetString(), "12");
    EXPECT_EQ(pNumber->GetAlignment(), eTextAlignRight);
    EXPECT_EQ(pNumber->GetFontFile(), "ui_test/digits.fnt");
    EXPECT_EQ(pNumber->GetContentSize(), Size(20, 20)); // "1" + "2": two advances of 10, one line of 20
    Node* pPlus = pButton->GetChildByName("plus");
    ASSERT_NE(pPlus, nullptr);
    // A hidden node is still built and can be found by name; only its visibility is off.
    EXPECT_FALSE(pPlus->IsVisible());
    EXPECT_EQ(pRoot->FindChildRecursive("number"), pNumber);

    auto* pBar = Child<ProgressBar>(pRoot.get(), "loading_bar");
    ASSERT_NE(pBar, nullptr);
    EXPECT_FLOAT_EQ(pBar->GetPercent(), 40.0f);
    EXPECT_EQ(pBar->GetDirection(), eBarDirectionRightToLeft);
    EXPECT_EQ(pBar->GetContentSize(), Size(300, 20)); // the file's size wins over the picture's
    EXPECT_TRUE(pBar->GetLayoutRules().m_bPercentX && pBar->GetLayoutRules().m_bPercentY);
    EXPECT_FLOAT_EQ(pBar->GetLayoutRules().m_fPercentY, 10.0f);

    auto* pScroll = Child<ScrollView>(pRoot.get(), "sv");
    ASSERT_NE(pScroll, nullptr);
    EXPECT_EQ(pScroll->GetContentSize(), Size(600, 800));
    EXPECT_EQ(pScroll->GetInnerContainerSize(), Size(600, 2000));
    EXPECT_EQ(pScroll->GetDirection(), eScrollDirectionVertical);
    EXPECT_FALSE(pScroll->IsBounceEnabled());
    EXPECT_FALSE(pScroll->IsScrollBarEnabled());
    EXPECT_FALSE(pScroll->IsSwallowTouches());
    // The offset is the view height less the content height, 800 - 2000 = -1200, which lines up
    // the two top edges.
    EXPECT_FLOAT_EQ(pScroll->GetScrollOffset(), 800.0f - 2000.0f); // shows the top
    // Children listed under a scroll view in the file go into its inner container, so that they
    // move with the content.
    EXPECT_NE(pScroll->GetInnerContainer()->GetChildByName("entry"), nullptr);
    EXPECT_TRUE(pScroll->GetLayoutRules().m_bStretchWidth && pScroll->GetLayoutRules().m_bStretchHeight);
    EXPECT_FLOAT_EQ(pScroll->GetLayoutRules().m_fHeightPercent, 50.0f);

    auto* pPages = Child<PageView>(pRoot.get(), "pv");
    ASSERT_NE(pPages, nullptr);
    ASSERT_EQ(pPages->GetPageCount(), 2u);
    EXPECT_EQ(pPages->GetPage(0)->GetName(), "page1");
    EXPECT_EQ(pPages->GetPage(1)->GetName(), "page2");
    EXPECT_EQ(pPages->GetCurrentPageIndex(), 1);
    // Page 1 is already current after loading, so the pages are shifted left by one page width of
    // 720 without a frame having to run.
    EXPECT_FLOAT_EQ(pPages->GetScrollOffset(), -720.0f);
    EXPECT_FALSE(pPages->IsBounceEnabled());

    auto* pFrame = Child<Panel>(pRoot.get(), "frame");
    ASSERT_NE(pFrame, nullptr);
    EXPECT_TRUE(pFrame->IsClippingEnabled());
    EXPECT_TRUE(pFrame->IsBackgroundColorEnabled());
    // The alpha of 128 belongs to the fill colour alone. The mask below has the same fill and
    // shows that the node's opacity stays at 255.
    EXPECT_EQ(pFrame->GetBackgroundColor(), (Color4B{0, 0, 0, 128}));

    auto* pMask = Child<Panel>(pRoot.get(), "mask");
    ASSERT_NE(pMask, nullptr);
    EXPECT_EQ(pMask->GetBackgroundColor(), (Color4B{0, 0, 0, 128}));
    EXPECT_EQ(pMask->GetOpacity(), 255); // the colour is the fill; children are not dimmed
    EXPECT_EQ(pMask->GetContentSize(), Size(720, 1280));
}

// Reads the same file as plain data, without building nodes, so values can be checked before any
// widget acts on them.
TEST_F(LayoutLoaderTest, ReadFileGivesTheDataTree)
{
    LayoutFileData data;
    ASSERT_TRUE(LayoutLoader::ReadFile(UITest::LayoutPath("ui_sample"), data));
    EXPECT_TRUE(data.m_bHasDesignSize);
    EXPECT_EQ(data.m_szDesign, Size(720, 1280));
    ASSERT_EQ(data.m_root.m_vecChildren.size(), 7u);
    // Children keep the file's order, so index 1 is the button, after the logo.
    const LayoutNodeData& button = data.m_root.m_vecChildren[1];
    EXPECT_EQ(button.m_eKind, eLayoutKindButton);
    EXPECT_STREQ(LayoutKindName(button.m_eKind), "Button");
    EXPECT_EQ(button.m_nTag, -1);
    ASSERT_EQ(button.m_vecChildren.size(), 2u);
    EXPECT_EQ(button.m_vecChildren[0].m_eKind, eLayoutKindLabel);
    EXPECT_EQ(button.m_vecChildren[1].m_eKind, eLayoutKindNode);
    EXPECT_FALSE(button.m_vecChildren[1].m_bVisible);
    // A node for which the file gives no rules has an empty set, which tells it apart from one
    // that is pinned or stretched.
    EXPECT_TRUE(button.m_vecChildren[1].m_rules.IsEmpty());
}

TEST_F(LayoutLoaderTest, MissingFileGivesNoNodeAndOneLineNamingIt)
{
    LogCapture log;
    EXPECT_EQ(LayoutLoader::Load("res/csb/does_not_exist.csb"), nullptr);
    // Exactly one line: a failure must not be reported again by each step it passes through.
    ASSERT_EQ(log.Lines().size(), 1u) << log.Joined();
    EXPECT_NE(log.Lines()[0].find("res/csb/does_not_exist.csb"), std::string::npos) << log.Joined();
}

TEST_F(LayoutLoaderTest, CorruptOrTruncatedFilesAreRefusedWithOneLine)
{
    const std::vector<uint8_t> vecGood = ReadBytes(UITest::LayoutPath("ui_sample"));
    // Also guards the edits below, which cut up to 8 bytes off the end and write to bytes 0, 1 and
    // 4.
    ASSERT_GT(vecGood.size(), 100u);
    // The untouched bytes load, so each refusal below comes from the damage done to them and not
    // from the way the buffer is passed in.
    ASSERT_NE(LayoutLoader::LoadFromBuffer(vecGood.data(), vecGood.size(), "good.csb"), nullptr);

    struct Case
    {
        const char* szName;
        std::vector<uint8_t> vecBytes;
        const char* szReason; // part of the log line
    };
    std::vector<Case> vecCases;
    vecCases.push_back({"empty.csb", {}, "empty"});
    // Four bytes hold just the root offset. The identifier starts at byte 4, so it cannot be
    // checked and the file counts as foreign; a cut at 12 keeps it and is reported as truncated
    // instead.
    vecCases.push_back({"four_bytes.csb", {vecGood.begin(), vecGood.begin() + 4}, "not a layout file"});
    // The last 4 bytes hold the root name's terminator and padding: losing the terminator must be noticed too.
    for (size_t nCut : {size_t(12), vecGood.size() / 4, vecGood.size() / 2, vecGood.size() - 8, vecGood.size() - 4})
        vecCases.push_back(
            {"truncated.csb", {vecGood.begin(), vecGood.begin() + static_cast<long>(nCut)}, "corrupt or truncated"});
    {
        std::vector<uint8_t> v = vecGood;
        v[4] = 'X'; // the file identifier
        vecCases.push_back({"foreign.csb", v, "not a layout file"});
    }
    {
        std::vector<uint8_t> v = vecGood;
        // The offset is stored low byte first, so these two bytes alone make it at least 0xFFF0,
        // or 65520.
        v[0] = 0xF0; // the root offset points past the end
        v[1] = 0xFF;
        vecCases.push_back({"root_offset.csb", v, "corrupt or truncated"});
    }
    {
        std::vector<uint8_t> v = vecGood;
        v.resize(v.size() + 64, 0); // trailing junk is harmless, but a vtable offset into it is not
        // The root now points 8 bytes before the new end, into the zeros. That is inside the
        // buffer, so checking the root offset against the size is not enough. For a good file of
        // 1000 bytes the offset is 1064 - 8 = 1056, or 0x0420, written as 0x20 and then 0x04.
        v[0] = static_cast<uint8_t>(v.size() - 8);
        v[1] = static_cast<uint8_t>((v.size() - 8) >> 8);
        vecCases.push_back({"junk_root.csb", v, "corrupt or truncated"});
    }

    for (const Case& c : vecCases)
    {
        SCOPED_TRACE(std::string(c.szName) + " of " + std::to_string(c.vecBytes.size()) + " bytes");
        LogCapture log;
        // The name is used for the log line only, as the bytes come from memory. In the empty case
        // data() may be null, with a size of 0.
        EXPECT_EQ(LayoutLoader::LoadFromBuffer(c.vecBytes.data(), c.vecBytes.size(), c.szName), nullptr);
        ASSERT_EQ(log.Lines().size(), 1u) << log.Joined();
        EXPECT_NE(log.Lines()[0].find(c.szName), std::string::npos) << log.Joined();
        EXPECT_NE(log.Lines()[0].find(c.szReason), std::string::npos) << log.Joined();
    }
}

TEST_F(LayoutLoaderTest, VerifiedFilesWithUnusableValuesAreRefused)
{
    // These files are well formed, so the structure check passes and the values themselves have to
    // be refused. Each reason starts with the end of the node's name and its closing quote, so the
    // log line must name the node as well as the problem.
    struct Case
    {
        const char* szLayout;
        const char* szReason;
    } cases[] = {
        {"ui_bad_position", "far_away\": position.x is not a usable number"},
        {"ui_bad_kind", "mystery\": unknown kind 42"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.szLayout);
        LogCapture log;
        EXPECT_EQ(LayoutLoader::Load(UITest::LayoutPath(c.szLayout)), nullptr);
        ASSERT_EQ(log.Lines().size(), 1u) << log.Joined();
        // The layout name is part of the path given to Load, so finding it shows that the line
        // names the file.
        EXPECT_NE(log.Lines()[0].find(c.szLayout), std::string::npos) << log.Joined();
        EXPECT_NE(log.Lines()[0].find(c.szReason), std::string::npos) << log.Joined();
    }
}

TEST_F(LayoutLoaderTest, MissingPictureKeepsTheNodeAndNamesThePicture)
{
    // Move the button picture away for this test: the layout still builds, with the node in place.
    const std::string strFull = UITest::AssetRoot() + "ui_test/btn.png";
    const std::string strAside = strFull + ".aside";
    // Stops the test if the picture cannot be moved, since the load would then find it and prove
    // nothing.
    ASSERT_EQ(std::rename(strFull.c_str(), strAside.c_str()), 0);
    LogCapture log;
    std::unique_ptr<Node> pRoot = LayoutLoader::Load(UITest::LayoutPath("ui_sample"));
    // Put back before the first check on the result: a failing ASSERT returns at once and would
    // leave the picture missing for later tests.
    std::rename(strAside.c_str(), strFull.c_str());
    ASSERT_NE(pRoot, nullptr);
    auto* pButton = dynamic_cast<Button*>(pRoot->GetChildByName("btn_play"));
    ASSERT_NE(pButton, nullptr);
    // The path stays empty when the picture fails to load, so it tells what is really shown and
    // not what the file asked for.
    EXPECT_TRUE(pButton->GetNormalPicturePath().empty());
    EXPECT_EQ(pButton->GetDisabledPicturePath(), "ui_test/btn_off.png"); // the other pictures still load
    ASSERT_EQ(log.Lines().size(), 1u) << log.Joined();
    EXPECT_NE(log.Lines()[0].find("ui_test/btn.png"), std::string::npos) << log.Joined();
}
