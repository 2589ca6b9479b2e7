// The built layouts: every layout file the game loads exists and holds every node the game looks up, of the
// kind it uses; scenes fit every screen shape through the layout pass, dialogs fit the design screen around
// their origin; every label's font can draw what the game writes into it.

#include "engine/core/Node.h"
#include "engine/core/Sprite.h"
#include "engine/ui/BitmapFont.h"
#include "engine/ui/BitmapLabel.h"
#include "engine/ui/Button.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/PageView.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/ScrollView.h"
#include "tests/unit/assets/AssetTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The node types that IsKind can tell apart. eKindNode is the loosest: it asks for no more than
// that the node exists.
enum class eNodeKind
{
    eKindNode,
    eKindSprite,
    eKindButton,
    eKindLabel,
    eKindProgressBar,
    eKindScrollView,
    eKindPageView,
};

// One lookup the game makes: the layout's name without folder or extension, the path below its
// root, and the type the found node must have.
struct NamedNode
{
    const char* szLayout;
    const char* szPath; // names of direct children, joined by '/'
    eNodeKind eKind;
};

// Short names keep the table below at one row per line. Scroll view and page view occur once each
// there and are spelled out.
constexpr eNodeKind N = eNodeKind::eKindNode;
constexpr eNodeKind S = eNodeKind::eKindSprite;
constexpr eNodeKind B = eNodeKind::eKindButton;
constexpr eNodeKind L = eNodeKind::eKindLabel;
constexpr eNodeKind P = eNodeKind::eKindProgressBar;

// Every node the scenes and dialogs look up, by layout.
const NamedNode kNamedNodes[] = {
    {"loading", "dot", N},
    {"start", "btn_arcade", B},
    {"start", "btn_puzzle", B},
    {"start", "btn_sound", B},
    {"start", "btn_music", B},
    {"start", "btn_rank", B},
    {"start", "btn_rate", B},
    {"start", "icontui", N},
    {"pack", "btn_back", B},
    {"pack", "stars", N},
    {"pack", "stars/text", L},
    {"pack", "sv", eNodeKind::eKindScrollView},
    {"pack_btn", "btn_pack", B},
    {"pack_btn", "btn_pack/level_ct", L},
    {"pack_btn", "btn_pack/loading_bar", P},
    {"pack_btn", "btn_pack/img_title", S},
    {"pack_btn", "btn_pack/block_ct", L},
    {"level", "btn_back", B},
    {"level", "logo", N},
    {"level", "logo/title", S},
    {"level", "pv", eNodeKind::eKindPageView},
    {"level_btn", "btn_level", B},
    {"level_btn", "btn_level/text", L},
    {"level_btn_cur", "btn_level", B},
    {"level_btn_cur", "btn_level/text", L},
    {"level_btn_lock", "btn_lock", B},
    {"level_btn_lock_gift", "btn_lock", B},
    {"level_btn_dot", "dot", B},
    {"level_btn_dot", "dot/active", N},
    {"game_puzzle", "title", N},
    {"game_puzzle", "title/btn_pause", B},
    {"game_puzzle", "title/btn_tip", B},
    {"game_puzzle", "title/btn_tip/number", L},
    {"game_puzzle", "title/btn_tip/title", N},
    {"game_puzzle", "title/btn_tip/plus", N},
    {"game_puzzle", "title/title", N},
    {"game_puzzle", "title/title/text", L},
    {"game_puzzle", "title/title/text/level_title", S},
    {"game_puzzle", "game_item", N},
    {"game_puzzle", "buttom_item", N},
    {"game_arcade", "title", N},
    {"game_arcade", "title/btn_pause", B},
    {"game_arcade", "title/cur_score", L},
    {"game_arcade", "title/high_score", L},
    {"game_arcade", "game_block", N},
    {"game_arcade", "buttom_block", N},
    {"settle", "btn_menu", B},
    {"settle", "btn_replay", B},
    {"settle", "tx_cur_score", L},
    {"settle", "high", N},
    {"settle", "high/tx_high_score", L},
    {"settle", "new_record", N},
    {"settle_ad", "btn_menu", B},
    {"settle_ad", "btn_replay", B},
    {"settle_ad", "tx_cur_score", L},
    {"settle_ad", "high", N},
    {"settle_ad", "high/tx_high_score", L},
    {"settle_ad", "adkuang", N},
    {"settle_ad", "new_record", N},
    {"relive", "btn_relive", B},
    {"relive", "btn_close", B},
    {"relive", "loading_bar_bg", N},
    {"relive", "loading_bar_bg/loading_bar", P},
    {"complete", "btn_replay", B},
    {"complete", "btn_next", B},
    {"complete", "btn_menu", B},
    {"complete", "logo_bg", N},
    {"complete", "title", S},
    {"complete_ad", "btn_replay", B},
    {"complete_ad", "btn_next", B},
    {"complete_ad", "btn_menu", B},
    {"complete_ad", "logo_bg", N},
    {"complete_ad", "title", S},
    {"complete_ad", "adkuang", N},
    {"complete_gift", "btn_replay", B},
    {"complete_gift", "btn_next", B},
    {"complete_gift", "btn_menu", B},
    {"complete_gift", "logo_bg", N},
    {"complete_gift", "title", S},
    {"complete_gift", "logo", N},
    {"complete_gift", "logo/text", N},
    {"complete_gift", "logo/text/text", L},
    {"pause", "btn_resume", B},
    {"pause", "btn_replay", B},
    {"pause", "btn_menu", B},
    {"pause", "btn_playvideo", B},
    {"pause_ad", "btn_resume", B},
    {"pause_ad", "btn_replay", B},
    {"pause_ad", "btn_menu", B},
    {"pause_ad", "btn_playvideo", B},
    {"pause_ad", "adkuang", N},
    {"hint_1", "btn_close", B},
    {"hint_1", "btn_play", B},
    {"hint_1", "btn_rate", B},
    {"hint_1", "tx_video", L},
    {"hint_1", "tx_rate", L},
    {"video", "btn_ok", B},
    {"video", "logo_bg", N},
    {"video", "logo", N},
    {"video", "logo/text", N},
    {"video", "logo/text/text", L},
    {"rate", "btn_close", B},
    {"rate", "btn_rate", B},
    {"dailybonus", "btOk", B},
    {"dailybonus", "day1", N},
    {"dailybonus", "day2", N},
    {"dailybonus", "day3", N},
    {"dailybonus", "day4", N},
    {"dailybonus", "day5", N},
    {"dailybonus", "day6", N},
    {"dailybonus", "day7", N},
    {"dailybonus_item", "lbDay", L},
    {"dailybonus_item", "day", N},
    {"dailybonus_item", "today", N},
    {"dailybonus_item", "lihe", N},
    {"dailybonus_item", "lihe2", N},
    {"dailybonus_item", "deng", N},
    {"dailybonus_item", "lbHintCount", L},
};

// Full-screen layouts: their roots measure 720 x 1280 and they go through ApplyLayout in
// ScenesFitTallAndWideScreens. A name added here is also picked up by the picture check at the
// end.
const char* const kScenes[] = {"loading", "start", "pack", "level", "game_puzzle", "game_arcade"};
// Layouts drawn around their own origin, with a root of size zero. They are tested against a box
// centred on (0, 0) and without ApplyLayout.
const char* const kDialogs[] = {"settle", "settle_ad", "relive", "complete", "complete_ad", "complete_gift",
                                "pause",  "pause_ad",  "hint_1", "video",    "rate",        "dailybonus"};

// Builds a fresh node tree that the caller owns, so the raw pointers that Walk and GetChildByName
// give out hold only as long as the returned root. The tests check the result for null.
std::unique_ptr<Node> Load(const std::string& strLayout)
{
    // Pictures must be in the cache before the layout asks for them. Calling this on each load
    // lets any test run alone; after the first time it only returns the stored list. Names that
    // failed are ignored here and reported by EveryLayoutPictureIsOneTheGamePreloads.
    AssetTestSupport::PreloadPictures();
    return LayoutLoader::Load("res/csb/" + strLayout + ".csb");
}

// Goes down one level of direct children per name. "title/title/text" takes the root's child
// "title", then that node's own child "title", then "text", so equal names at different depths
// don't get mixed up. An empty path gives the root itself.
Node* Walk(Node* pRoot, const std::string& strPath)
{
    Node* pNode = pRoot;
    std::stringstream ss(strPath);
    std::string strName;
    // The null test comes first, so a missing name stops the descent and the caller gets null.
    while (pNode && std::getline(ss, strName, '/'))
        pNode = pNode->GetChildByName(strName);
    return pNode;
}

// Tests by dynamic_cast, so a class derived from the wanted one passes too. A null node fails for
// every kind except eKindNode, which doesn't look at the pointer; callers therefore have to rule
// out null first.
bool IsKind(Node* pNode, eNodeKind eWanted)
{
    switch (eWanted)
    {
    case eNodeKind::eKindNode:
        return true;
    case eNodeKind::eKindSprite:
        return dynamic_cast<Sprite*>(pNode) != nullptr;
    case eNodeKind::eKindButton:
        return dynamic_cast<Button*>(pNode) != nullptr;
    case eNodeKind::eKindLabel:
        return dynamic_cast<BitmapLabel*>(pNode) != nullptr;
    case eNodeKind::eKindProgressBar:
        return dynamic_cast<ProgressBar*>(pNode) != nullptr;
    case eNodeKind::eKindScrollView:
        return dynamic_cast<ScrollView*>(pNode) != nullptr;
    case eNodeKind::eKindPageView:
        return dynamic_cast<PageView*>(pNode) != nullptr;
    }
    // Reached only with a value outside the enumerators, since each case above returns.
    return false;
}

// The node's content box in world space (its corners through its transform), axis-aligned.
Rect WorldBox(const Node* pNode)
{
    const Size sz = pNode->GetContentSize();
    // The limits start inverted and far out, so the first corner replaces all four.
    float fMinX = 1e9f, fMinY = 1e9f, fMaxX = -1e9f, fMaxY = -1e9f;
    // All four corners are needed, because a rotation or a mirrored scale can make any of them the
    // outermost. A 100 x 40 node turned by 90 degrees gets a box 40 wide and 100 high.
    for (const Vec2& v : {Vec2(0, 0), Vec2(sz.width, 0), Vec2(0, sz.height), Vec2(sz.width, sz.height)})
    {
        const Vec2 w = pNode->ConvertToWorldSpace(v);
        fMinX = std::min(fMinX, w.x);
        fMinY = std::min(fMinY, w.y);
        fMaxX = std::max(fMaxX, w.x);
        fMaxY = std::max(fMaxY, w.y);
    }
    return Rect(fMinX, fMinY, fMaxX - fMinX, fMaxY - fMinY);
}

// Every shown node with a size, depth first.
void ForEachShown(Node* pNode, const std::string& strPath, const std::function<void(Node*, const std::string&)>& fn)
{
    // The starting node is neither tested for visibility nor handed to fn; the visit begins with
    // its children. A caller that cares about the start node has to check it itself.
    for (Node* pChild : pNode->GetChildren())
    {
        // Skips the whole subtree, since children of a hidden node don't show either, whatever
        // their own flag says.
        if (!pChild->IsVisible()) continue;
        // An empty start path adds no leading slash: "" leads to "title" and then
        // "title/btn_pause", the same form as the paths in kNamedNodes.
        const std::string strChild = strPath.empty() ? pChild->GetName() : strPath + "/" + pChild->GetName();
        // A node without area has no box to test, but it may group nodes that do, so the descent
        // goes on below it.
        if (pChild->GetContentSize().width > 0.0f && pChild->GetContentSize().height > 0.0f) fn(pChild, strChild);
        ForEachShown(pChild, strChild, fn);
    }
}

// Edges may coincide, and each side may stick out by up to fSlack to absorb rounding. With a slack
// of 1 and an outer left edge at 0, an inner left edge at -0.6 passes and one at -1.5 fails.
bool Inside(const Rect& inner, const Rect& outer, float fSlack)
{
    return inner.origin.x >= outer.origin.x - fSlack && inner.origin.y >= outer.origin.y - fSlack &&
           inner.origin.x + inner.size.width <= outer.origin.x + outer.size.width + fSlack &&
           inner.origin.y + inner.size.height <= outer.origin.y + outer.size.height + fSlack;
}

// The comparisons are strict, so boxes that merely touch don't overlap: one ending at x = 100 and
// one beginning there are apart.
bool Overlap(const Rect& a, const Rect& b)
{
    return a.origin.x < b.origin.x + b.size.width && b.origin.x < a.origin.x + a.size.width &&
           a.origin.y < b.origin.y + b.size.height && b.origin.y < a.origin.y + a.size.height;
}
} // namespace

TEST(LayoutAssets, EveryNamedNodeExistsWithItsKind)
{
    std::string strLayout;
    std::unique_ptr<Node> pRoot;
    for (const NamedNode& named : kNamedNodes)
    {
        // Rows of one layout stand together in the table, so each tree is loaded once and serves
        // the whole group. A row out of place would only cost another load. strLayout starts
        // empty, which makes the first row load.
        if (strLayout != named.szLayout)
        {
            strLayout = named.szLayout;
            // Destroys the previous tree. No node pointer outlives it, because pNode is looked up
            // anew for every row.
            pRoot = Load(strLayout);
            ASSERT_NE(pRoot, nullptr) << "res/csb/" << strLayout << ".csb";
        }
        Node* pNode = Walk(pRoot.get(), named.szPath);
        // A missing node ends the test here, as IsKind must not be given null. A wrong kind is
        // only recorded, so one run lists all of those up to the first missing node.
        ASSERT_NE(pNode, nullptr) << strLayout << ": " << named.szPath;
        EXPECT_TRUE(IsKind(pNode, named.eKind)) << strLayout << ": " << named.szPath << " has the wrong kind";
    }
}

TEST(LayoutAssets, LoadingDotsAndPicturesAreThere)
{
    auto pRoot = Load("loading");
    ASSERT_NE(pRoot, nullptr);
    // Three is the minimum; the check leaves room for more. It also keeps the loops over the dots,
    // here and in NodesStartInTheStateTheScenesExpect, from passing with nothing to look at.
    EXPECT_GE(pRoot->GetChildByName("dot")->GetChildrenCount(), 3u);
    // The loading screen shows only what it loaded itself, before the preload list.
    std::vector<std::string> vecPictures;
    ForEachShown(pRoot.get(), "",
                 [&](Node* pNode, const std::string&)
                 {
                     if (auto* pSprite = dynamic_cast<Sprite*>(pNode)) vecPictures.push_back(pSprite->GetPicturePath());
                 });
    // Only these four pictures are allowed. Any other visible sprite would ask for a picture from
    // the preload list, which isn't loaded yet while this screen shows.
    for (const std::string& str : vecPictures)
        EXPECT_TRUE(str == "res/velora/loading/LOADING .png" || str == "res/velora/loading/dot.png" ||
                    str == "res/velora/home/logo2.png" || str == "res/velora/home/UI-3.jpg")
            << str;
    // The background, the logo and the caption stand on the root; the dots draw the dot picture.
    std::vector<std::string> vecOnRoot;
    // Looks at direct children only, unlike the visit above, so a picture moved into a group no
    // longer counts as standing on the root.
    for (Node* pChild : pRoot->GetChildren())
        if (auto* pSprite = dynamic_cast<Sprite*>(pChild)) vecOnRoot.push_back(pSprite->GetPicturePath());
    for (const char* szPicture : {"res/velora/loading/LOADING .png", "res/velora/home/logo2.png", "res/velora/home/UI-3.jpg"})
        EXPECT_NE(std::find(vecOnRoot.begin(), vecOnRoot.end(), szPicture), vecOnRoot.end()) << szPicture;
    // The dots are expected to start hidden and ForEachShown passes hidden nodes by, so they are
    // reached through GetChildren instead.
    for (Node* pDot : pRoot->GetChildByName("dot")->GetChildren())
    {
        auto* pSprite = dynamic_cast<Sprite*>(pDot);
        ASSERT_NE(pSprite, nullptr) << pDot->GetName();
        EXPECT_EQ(pSprite->GetPicturePath(), "res/velora/loading/dot.png") << pDot->GetName();
    }
}

TEST(LayoutAssets, PageDotsAreSmallButTheirTouchAreaIsFingerSized)
{
    auto pRoot = Load("level_btn_dot");
    ASSERT_NE(pRoot, nullptr);
    auto* pDot = dynamic_cast<Button*>(pRoot->GetChildByName("dot"));
    ASSERT_NE(pDot, nullptr);
    // The button's picture is the touch area: at least 64 x 88 units, while the lit dot inside stays small.
    const Size szTouch = pDot->GetContentSize();
    EXPECT_GE(szTouch.width, 64.0f);
    EXPECT_GE(szTouch.height, 88.0f);
    Node* pActive = pDot->GetChildByName("active");
    ASSERT_NE(pActive, nullptr);
    // The lit dot has to stay under half the touch width: with a button 64 units wide, anything
    // below 32 passes.
    EXPECT_LT(pActive->GetContentSize().width, szTouch.width * 0.5f);
    // Both boxes are taken in world space, so the dot's position and scale inside the button
    // count, not just its size.
    EXPECT_TRUE(Inside(WorldBox(pActive), WorldBox(pDot), 0.5f));
}

TEST(LayoutAssets, NodesStartInTheStateTheScenesExpect)
{
    // The scenes only ever show or hide some of these, so a wrong start state stays wrong on screen: a dot lit
    // before its time, a gift box drawn over the day count, a closed box on a past day.
    struct StartState
    {
        const char* szLayout;
        const char* szPath;
        bool bVisible;
    };
    const StartState kStates[] = {
        {"dailybonus_item", "today", false}, {"dailybonus_item", "lihe", false},
        {"dailybonus_item", "lihe2", false}, {"dailybonus_item", "day", true},
        {"dailybonus_item", "lbDay", true},  {"dailybonus_item", "deng", true},
        {"dailybonus_item", "lbHintCount", true},
    };
    // Every row loads its own tree, so each node is seen exactly as the layout file leaves it.
    for (const StartState& state : kStates)
    {
        auto pRoot = Load(state.szLayout);
        ASSERT_NE(pRoot, nullptr) << state.szLayout;
        Node* pNode = Walk(pRoot.get(), state.szPath);
        ASSERT_NE(pNode, nullptr) << state.szLayout << ": " << state.szPath;
        EXPECT_EQ(pNode->IsVisible(), state.bVisible) << state.szLayout << ": " << state.szPath;
    }
    // The loading scene lights one dot more every step, starting from none.
    auto pLoading = Load("loading");
    ASSERT_NE(pLoading, nullptr);
    for (Node* pDot : pLoading->GetChildByName("dot")->GetChildren())
        EXPECT_FALSE(pDot->IsVisible()) << "loading: dot/" << pDot->GetName();
}

// A button switched off by the game shows its disabled picture, which the layout has to name. The
// paths are compared as text, including the spaces and capitals in the file names.
TEST(LayoutAssets, ButtonsTheGameDisablesHaveTheirOffPicture)
{
    struct OffPicture
    {
        const char* szLayout;
        const char* szButton;
        const char* szDisabled;
    };
    for (const OffPicture& off : {OffPicture{"pause", "btn_playvideo", "res/velora/pause/playvideooff.png"},
                                  OffPicture{"pause_ad", "btn_playvideo", "res/velora/pause/playvideooff.png"},
                                  OffPicture{"hint_1", "btn_play", "res/velora/HINTS/PLAY OFF.png"}})
    {
        auto pRoot = Load(off.szLayout);
        ASSERT_NE(pRoot, nullptr) << off.szLayout;
        auto* pButton = dynamic_cast<Button*>(pRoot->GetChildByName(off.szButton));
        ASSERT_NE(pButton, nullptr) << off.szLayout << ": " << off.szButton;
        EXPECT_EQ(pButton->GetDisabledPicturePath(), off.szDisabled) << off.szLayout << ": " << off.szButton;
    }
}

TEST(LayoutAssets, MenuSwitchPicturesKeepTheButtonSize)
{
    // The menu swaps the switch pictures by the stored state; a different size would shift the bottom row.
    auto pRoot = Load("start");
    ASSERT_NE(pRoot, nullptr);
    struct Switch
    {
        const char* szButton;
        const char* szOn;
        const char* szOff;
    };
    for (const Switch& sw : {Switch{"btn_sound", "img/sound_on.png", "img/sound_off.png"},
                             Switch{"btn_music", "img/music_on.png", "img/music_off.png"}})
    {
        auto* pButton = dynamic_cast<Button*>(pRoot->GetChildByName(sw.szButton));
        ASSERT_NE(pButton, nullptr) << sw.szButton;
        // The layout starts with the "on" picture, so the size read next belongs to the state in
        // which sound and music play.
        EXPECT_EQ(pButton->GetNormalPicturePath(), sw.szOn) << sw.szButton << " starts with another picture";
        const Size szLaid = pButton->GetContentSize();
        for (const char* szPicture : {sw.szOn, sw.szOff})
        {
            // A throwaway sprite tells the size of each picture. It is made after Load, when the
            // preloaded pictures are already in the cache. The "on" picture is measured too, so
            // the button must be laid out at its picture's own size, not stretched.
            auto pProbe = Sprite::Create(szPicture);
            ASSERT_TRUE(pProbe && pProbe->GetTexture()) << szPicture;
            EXPECT_EQ(pProbe->GetContentSize(), szLaid) << szPicture;
        }
    }
}

TEST(LayoutAssets, NewRecordLookCoversTheNeutralHead)
{
    // The result dialog shows "new_record" only for a new best score and never hides "no_record"; the record
    // group's clipped card copy must therefore lie over every part of the neutral head.
    for (const char* szLayout : {"settle", "settle_ad"})
    {
        SCOPED_TRACE(szLayout);
        auto pRoot = Load(szLayout);
        ASSERT_NE(pRoot, nullptr);
        Node* pRecord = pRoot->GetChildByName("new_record");
        Node* pNeutral = pRoot->GetChildByName("no_record");
        ASSERT_NE(pRecord, nullptr);
        ASSERT_NE(pNeutral, nullptr);
        auto* pCover = dynamic_cast<Panel*>(pRecord->GetChildByName("cover"));
        ASSERT_NE(pCover, nullptr);
        // The copy inside is as large as the whole card, so without clipping it would paint over
        // everything else on the card as well.
        EXPECT_TRUE(pCover->IsClippingEnabled());
        const auto& vecRoot = pRoot->GetChildren();
        // Children are drawn in list order, so the smaller position lies underneath. With the
        // order reversed, the neutral head would show on top of a new record.
        EXPECT_LT(std::find(vecRoot.begin(), vecRoot.end(), pNeutral), std::find(vecRoot.begin(), vecRoot.end(), pRecord))
            << "the record group is drawn after the neutral head";
        const Rect rcCover = WorldBox(pCover);
        int nParts = 0;
        // Visits the visible parts below "no_record", not the group node itself. No slack is
        // given, because even a thin strip beside the cover would be seen.
        ForEachShown(pNeutral, "no_record",
                     [&](Node* pNode, const std::string& strPath)
                     {
                         ++nParts;
                         EXPECT_TRUE(Inside(WorldBox(pNode), rcCover, 0.0f)) << strPath << " shows beside the cover";
                     });
        // With no visible part the visit above would pass without having tested anything.
        EXPECT_GT(nParts, 0);
        // The copy inside the cover lines up with the card it repaints.
        Node* pCard = pRoot->GetChildByName("panel");
        Node* pCopy = pCover->GetChildByName("panel");
        ASSERT_NE(pCard, nullptr);
        ASSERT_NE(pCopy, nullptr);
        // The two panels hang at different depths of the tree, so their positions can be compared
        // only in world space. They must match exactly, or the card's picture would jump at the
        // edge of the cover.
        const Rect rcCard = WorldBox(pCard), rcCopy = WorldBox(pCopy);
        EXPECT_EQ(rcCard.origin, rcCopy.origin);
        EXPECT_EQ(rcCard.size, rcCopy.size);
        // Keeps the repainted area on the card; a cover reaching past it would be cut from a copy
        // that has nothing there.
        EXPECT_TRUE(Inside(rcCover, rcCard, 0.0f));
    }
}

// The sizes are in design units and leave room on the 720 x 1280 screen. In game_puzzle the board
// and tray take 620 + 420 = 1040 of the height, leaving 240 for the bar and gaps; in game_arcade
// they take 600 + 260 = 860, leaving 420. The middle anchor makes a container's position its
// centre.
TEST(LayoutAssets, BoardAndTrayContainersAreCentredWithTheirDesignSizes)
{
    struct Container
    {
        const char* szLayout;
        const char* szName;
        Size sz;
    };
    for (const Container& c : {Container{"game_puzzle", "game_item", Size(680, 620)},
                               Container{"game_puzzle", "buttom_item", Size(700, 420)},
                               Container{"game_arcade", "game_block", Size(680, 600)},
                               Container{"game_arcade", "buttom_block", Size(700, 260)}})
    {
        auto pRoot = Load(c.szLayout);
        ASSERT_NE(pRoot, nullptr);
        Node* pNode = pRoot->GetChildByName(c.szName);
        ASSERT_NE(pNode, nullptr) << c.szName;
        EXPECT_EQ(pNode->GetAnchorPoint(), Vec2(0.5f, 0.5f)) << c.szName;
        EXPECT_EQ(pNode->GetContentSize(), c.sz) << c.szName;
    }
}

TEST(LayoutAssets, ScenesFitTallAndWideScreens)
{
    for (const char* szScene : kScenes)
        for (const Size& szScreen : {Size(720, 1280), Size(720, 1560), Size(960, 1280)})
        {
            SCOPED_TRACE(std::string(szScene) + " on " + std::to_string(static_cast<int>(szScreen.width)) + "x" +
                         std::to_string(static_cast<int>(szScreen.height)));
            // Loaded again for every screen, because ApplyLayout works on the tree it is given and
            // the next line wants the size from before that pass.
            auto pRoot = Load(szScene);
            ASSERT_NE(pRoot, nullptr);
            EXPECT_EQ(pRoot->GetContentSize(), Size(720, 1280)) << "a scene is laid out for the design screen";
            LayoutLoader::ApplyLayout(pRoot.get(), szScreen);
            const Rect rcScreen(0, 0, szScreen.width, szScreen.height);
            // Visits only nodes that are visible from the start; what a scene shows later isn't
            // measured. One unit of slack allows for rounding in the layout pass.
            ForEachShown(pRoot.get(), "",
                         [&](Node* pNode, const std::string& strPath)
                         { EXPECT_TRUE(Inside(WorldBox(pNode), rcScreen, 1.0f)) << strPath << " is cut off"; });
            // The top bar, the board and the tray keep clear of each other.
            const char* const aParts[2][3] = {{"game_puzzle", "game_item", "buttom_item"},
                                              {"game_arcade", "game_block", "buttom_block"}};
            for (const auto& part : aParts)
            {
                // Compared as strings, since comparing the two char pointers would compare
                // addresses. The other scenes match neither row and skip the checks.
                if (std::string(part[0]) != szScene) continue;
                // These boxes come from the containers' own content sizes, so a child reaching
                // outside its container doesn't count. Boxes that share an edge still pass.
                const Rect rcBar = WorldBox(pRoot->GetChildByName("title"));
                const Rect rcBoard = WorldBox(pRoot->GetChildByName(part[1]));
                const Rect rcTray = WorldBox(pRoot->GetChildByName(part[2]));
                EXPECT_FALSE(Overlap(rcBoard, rcTray));
                EXPECT_FALSE(Overlap(rcBoard, rcBar));
                EXPECT_FALSE(Overlap(rcTray, rcBar));
            }
        }
}

TEST(LayoutAssets, DialogsAreDrawnAroundTheirOriginAndFitTheDesignScreen)
{
    // The design screen with its middle at (0, 0): x runs from -360 to 360 and y from -640 to 640.
    const Rect rcDesign(-360, -640, 720, 1280);
    for (const char* szDialog : kDialogs)
    {
        SCOPED_TRACE(szDialog);
        auto pRoot = Load(szDialog);
        ASSERT_NE(pRoot, nullptr);
        // The root has no parent here, so with its position at zero the world boxes below are
        // measured from the dialog's own origin.
        EXPECT_EQ(pRoot->GetPosition(), Vec2(0, 0));
        EXPECT_EQ(pRoot->GetContentSize(), Size(0, 0));
        int nShown = 0;
        ForEachShown(pRoot.get(), "",
                     [&](Node* pNode, const std::string& strPath)
                     {
                         ++nShown;
                         EXPECT_TRUE(Inside(WorldBox(pNode), rcDesign, 1.0f)) << strPath << " leaves the screen";
                     });
        // Needs at least four visible nodes, so an empty or hidden dialog can't pass merely
        // because nothing left the screen.
        EXPECT_GT(nShown, 3);
    }
}

TEST(LayoutAssets, LabelFontsDrawWhatTheGameWritesIntoThem)
{
    // What the game writes into its labels (beyond what the layouts hold): numbers, counts, ranges.
    const std::vector<std::pair<std::string, std::string>> vecWritten = {
        {"pack/stars/text", "1234567890"},
        {"pack_btn/btn_pack/level_ct", "123/200"},
        {"pack_btn/btn_pack/block_ct", "10-12"},
        {"level_btn/btn_level/text", "1234567890"},
        {"level_btn_cur/btn_level/text", "1234567890"},
        {"game_puzzle/title/btn_tip/number", "1234567890"},
        {"game_puzzle/title/title/text", "1234567890"},
        {"game_arcade/title/cur_score", "1234567890"},
        {"game_arcade/title/high_score", "1234567890"},
        {"settle/tx_cur_score", "1234567890"},
        {"settle/high/tx_high_score", "1234567890"},
        {"settle_ad/tx_cur_score", "1234567890"},
        {"settle_ad/high/tx_high_score", "1234567890"},
        {"complete_gift/logo/text/text", "123"},
        {"hint_1/tx_video", "1"},
        {"hint_1/tx_rate", "3"},
        {"video/logo/text/text", "1234567890"},
        {"dailybonus_item/lbDay", "1234567"},
        {"dailybonus_item/lbHintCount", "*1234567"}};
    // True if the label's font has a glyph for each byte of the text. A label without a font fails
    // even for an empty text. Spaces and line breaks need no glyph.
    auto covers = [](const BitmapLabel& label, const std::string& strText)
    {
        const BitmapFont* pFont = label.GetFont();
        if (!pFont) return false;
        // Read as unsigned, because a plain char may be signed and would turn a byte such as 0xE9
        // into -23 instead of the code 233.
        for (unsigned char c : strText)
            if (c != ' ' && c != '\n' && !pFont->FindGlyph(c)) return false;
        return true;
    };
    // The texts stand for the characters a label may need, not for exact values: all ten digits
    // for open numbers, plus the "/" in "123/200", the "-" in "10-12" and the "*" before a hint
    // count.
    for (const auto& [strWhere, strText] : vecWritten)
    {
        // The part before the first slash names the layout and the rest is the path for Walk:
        // "pack/stars/text" splits into "pack" and, from position 5 on, "stars/text".
        const std::string strLayout = strWhere.substr(0, strWhere.find('/'));
        auto pRoot = Load(strLayout);
        ASSERT_NE(pRoot, nullptr) << strLayout;
        auto* pLabel = dynamic_cast<BitmapLabel*>(Walk(pRoot.get(), strWhere.substr(strLayout.size() + 1)));
        // Catches a missing node as well as one of another type, since dynamic_cast of null is
        // null.
        ASSERT_NE(pLabel, nullptr) << strWhere;
        EXPECT_TRUE(covers(*pLabel, strText)) << strWhere << " cannot draw \"" << strText << "\"";
    }
    // And every label draws the text it is built with.
    for (const char* szLayout :
         {"loading",       "start",       "pack",          "pack_btn",       "level",     "level_btn",
          "level_btn_cur", "game_puzzle", "game_arcade",   "settle",         "settle_ad", "relive",
          "complete",      "complete_ad", "complete_gift", "pause",          "pause_ad",  "hint_1",
          "video",         "rate",        "dailybonus",    "dailybonus_item"})
    {
        auto pRoot = Load(szLayout);
        ASSERT_NE(pRoot, nullptr) << szLayout;
        // Reaches the labels that are visible and have a size when the layout is loaded.
        ForEachShown(pRoot.get(), "",
                     [&](Node* pNode, const std::string& strPath)
                     {
                         if (auto* pLabel = dynamic_cast<BitmapLabel*>(pNode))
                         {
                             EXPECT_TRUE(covers(*pLabel, pLabel->GetString())) << szLayout << ": " << strPath;
                         }
                     });
    }
}

TEST(LayoutAssets, EveryLayoutPictureIsOneTheGamePreloads)
{
    // A picture that is not preloaded would be read as it is from disk, where it lies scrambled.
    const std::vector<std::string> vecFailed = AssetTestSupport::PreloadPictures();
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // list. It names the first picture that failed.
    EXPECT_TRUE(vecFailed.empty()) << vecFailed.front();
    // Gathers 25 layouts: 6 scenes, 12 dialogs and the 7 parts below, which are in neither list.
    std::vector<std::string> vecAll(std::begin(kScenes), std::end(kScenes));
    vecAll.insert(vecAll.end(), std::begin(kDialogs), std::end(kDialogs));
    for (const char* szPart : {"pack_btn", "level_btn", "level_btn_cur", "level_btn_lock", "level_btn_lock_gift",
                               "level_btn_dot", "dailybonus_item"})
        vecAll.emplace_back(szPart);
    for (const std::string& strLayout : vecAll)
    {
        auto pRoot = Load(strLayout);
        ASSERT_NE(pRoot, nullptr) << strLayout;
        // Reports a sprite or button without a texture and goes on, so one run shows every gap.
        // Other nodes give null for both casts and pass. For a button, only the texture of its
        // current state is looked at.
        std::function<void(Node*, const std::string&)> check = [&](Node* pNode, const std::string& strPath)
        {
            const Sprite* pSprite = dynamic_cast<const Sprite*>(pNode);
            const Button* pButton = dynamic_cast<const Button*>(pNode);
            if ((pSprite && !pSprite->GetTexture()) || (pButton && !pButton->GetCurrentTexture()))
                ADD_FAILURE() << strLayout << ": " << strPath << " has no picture";
        };
        // The root is checked on its own, as walk starts with the children.
        check(pRoot.get(), "");
        // Used instead of ForEachShown because hidden nodes need their pictures too, and a sprite
        // without a picture may have no size and would be skipped there. It is a std::function so
        // that the lambda can call itself by name.
        std::function<void(Node*, const std::string&)> walk = [&](Node* pNode, const std::string& strPath)
        {
            for (Node* pChild : pNode->GetChildren())
            {
                // The root's path is empty, so paths begin with a slash here: a failure reads like
                // "game_puzzle: /title/btn_pause has no picture".
                const std::string strChild = strPath + "/" + pChild->GetName();
                check(pChild, strChild);
                walk(pChild, strChild);
            }
        };
        walk(pRoot.get(), "");
    }
}
