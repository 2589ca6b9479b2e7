/*
 * Turns layout data into a live node tree and, as a separate step, fits such a tree to a given
 * size. Build creates a node for its kind, applies the shared properties, stores the layout rules
 * on it and then recurses into the children. Loading does not run those rules: ApplyLayout does,
 * from the root down, because a child is measured against the size its parent has already been
 * given. Load and LoadFromBuffer differ in where the bytes come from, and both return null before
 * building anything when reading fails.
 */
#include "engine/ui/LayoutLoader.h"

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/store/FileUtils.h"
#include "engine/ui/BitmapLabel.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LayoutReader.h"
#include "engine/ui/PageView.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr const char* kTag = "layout";

// Used when the file gives no anchor: kinds that show a single picture or text are placed by their
// centre, the rest by their lower left corner.
Vec2 DefaultAnchor(eLayoutKind eKind)
{
    switch (eKind)
    {
    case eLayoutKindSprite:
    case eLayoutKindButton:
    case eLayoutKindLabel:
    case eLayoutKindProgressBar:
        return Vec2(0.5f, 0.5f);
    default:
        return Vec2(0.0f, 0.0f);
    }
}

// Sets just the properties that belong to the kind; Build adds name, size, position and the rest
// afterwards. Load results are not checked, so a picture that fails still yields a node.
std::unique_ptr<Node> CreateForKind(const LayoutNodeData& data)
{
    switch (data.m_eKind)
    {
    case eLayoutKindSprite:
    {
        auto pImage = ImageView::Create();
        if (!data.m_sprite.m_strPicture.empty())
            pImage->LoadTexture(data.m_sprite.m_strPicture); // a missing picture is logged by the cache
        pImage->SetFlippedX(data.m_sprite.m_bFlipX);
        pImage->SetFlippedY(data.m_sprite.m_bFlipY);
        return pImage;
    }
    case eLayoutKindButton:
    {
        const LayoutButtonData& d = data.m_button;
        auto pButton = Button::Create();
        if (!d.m_strNormal.empty()) pButton->LoadTextureNormal(d.m_strNormal);
        if (!d.m_strPressed.empty()) pButton->LoadTexturePressed(d.m_strPressed);
        if (!d.m_strDisabled.empty()) pButton->LoadTextureDisabled(d.m_strDisabled);
        // The first title setter creates the caption label, so a button with neither text nor font
        // is left without that child.
        if (!d.m_strTitle.empty() || !d.m_strTitleFont.empty())
        {
            if (!d.m_strTitleFont.empty()) pButton->SetTitleFontFile(d.m_strTitleFont);
            pButton->SetTitleText(d.m_strTitle);
            pButton->SetTitleColor(d.m_c3TitleColor);
        }
        pButton->SetEnabled(d.m_bEnabled);
        pButton->SetTouchEnabled(d.m_bTouchEnabled);
        pButton->SetSwallowTouches(d.m_bSwallow);
        pButton->SetZoomOnPress(d.m_bZoomOnPress);
        return pButton;
    }
    case eLayoutKindLabel:
    {
        auto pLabel = BitmapLabel::Create();
        pLabel->SetAlignment(data.m_label.m_eAlign);
        pLabel->SetString(data.m_label.m_strText);
        if (!data.m_label.m_strFont.empty())
            pLabel->SetFontFile(data.m_label.m_strFont); // logs a missing font; the text stays
        return pLabel;
    }
    case eLayoutKindProgressBar:
    {
        auto pBar = ProgressBar::Create();
        if (!data.m_progressBar.m_strPicture.empty()) pBar->LoadTexture(data.m_progressBar.m_strPicture);
        pBar->SetDirection(data.m_progressBar.m_eDirection);
        pBar->SetPercent(data.m_progressBar.m_fPercent);
        return pBar;
    }
    case eLayoutKindScrollView:
    {
        const LayoutScrollViewData& d = data.m_scrollView;
        auto pView = ScrollView::Create();
        pView->SetDirection(d.m_eDirection);
        pView->SetBounceEnabled(d.m_bBounce);
        pView->SetScrollBarEnabled(d.m_bScrollBar);
        pView->SetTouchEnabled(d.m_bTouchEnabled);
        pView->SetSwallowTouches(d.m_bSwallow);
        pView->SetClippingEnabled(d.m_bClipping);
        return pView;
    }
    case eLayoutKindPageView:
    {
        const LayoutPageViewData& d = data.m_pageView;
        auto pView = PageView::Create();
        pView->SetTouchEnabled(d.m_bTouchEnabled);
        pView->SetSwallowTouches(d.m_bSwallow);
        pView->SetBounceEnabled(d.m_bBounce);
        pView->SetClippingEnabled(d.m_bClipping);
        return pView;
    }
    case eLayoutKindPanel:
    {
        const LayoutPanelData& d = data.m_panel;
        auto pPanel = Panel::Create();
        if (d.m_bHasBackgroundColor) pPanel->SetBackgroundColor(d.m_c4BackgroundColor);
        if (!d.m_strBackgroundPicture.empty()) pPanel->SetBackgroundImage(d.m_strBackgroundPicture);
        pPanel->SetClippingEnabled(d.m_bClipping);
        return pPanel;
    }
    case eLayoutKindLayerColor:
    {
        // The colour is the fill, not a tint of the children; the node itself stays white and opaque.
        const Color4B c4{data.m_c3Color.r, data.m_c3Color.g, data.m_c3Color.b, data.m_nOpacity};
        auto pPanel = Panel::Create();
        pPanel->SetBackgroundColor(c4);
        return pPanel;
    }
    case eLayoutKindNode:
        break;
    }
    // Plain nodes break out of the switch to here. The switch has no default, so compilers that
    // check enum switches can point out a kind added without a case.
    return Panel::Create();
}
} // namespace

// Each child is built with its whole subtree before it is attached, and ownership passes up
// through the returned pointer. The recursion is as deep as the data, which LayoutReader limits to
// kMaxDepth for anything read from a file.
std::unique_ptr<Node> LayoutLoader::Build(const LayoutNodeData& data)
{
    // Has to come before the size is set: loading a button's normal picture changes the content
    // size, and the size from the file must win.
    std::unique_ptr<Node> pNode = CreateForKind(data);
    pNode->SetName(data.m_strName);
    pNode->SetTag(data.m_nTag);
    pNode->SetAnchorPoint(data.m_bHasAnchor ? data.m_v2Anchor : DefaultAnchor(data.m_eKind));
    // Labels take their size from their text.
    if (data.m_bHasSize && data.m_eKind != eLayoutKindLabel) pNode->SetContentSize(data.m_szContent);
    pNode->SetPosition(data.m_v2Position);
    pNode->SetScale(data.m_fScaleX, data.m_fScaleY);
    pNode->SetRotation(data.m_fRotation);
    pNode->SetVisible(data.m_bVisible);
    // A LayerColor has already put its colour and opacity into the panel's fill, so the node keeps
    // its defaults.
    if (data.m_eKind != eLayoutKindLayerColor)
    {
        pNode->SetOpacity(data.m_nOpacity);
        pNode->SetColor(data.m_c3Color);
    }
    // The cast goes sideways from Node to the LayoutElement base that a built type such as
    // ImageView also has.
    if (auto* pElement = dynamic_cast<LayoutElement*>(pNode.get())) pElement->SetLayoutRules(data.m_rules);

    if (auto* pScroll = dynamic_cast<ScrollView*>(pNode.get()))
    {
        // Needs the content size set above, since a file without an inner size uses the view's
        // own.
        pScroll->SetInnerContainerSize(data.m_scrollView.m_bHasInnerSize ? data.m_scrollView.m_szInner
                                                                         : pScroll->GetContentSize());
        pScroll->JumpToTop();
        for (const LayoutNodeData& child : data.m_vecChildren)
            pScroll->GetInnerContainer()->AddChild(Build(child), child.m_nLocalZ);
    }
    else if (auto* pPages = dynamic_cast<PageView*>(pNode.get()))
    {
        for (const LayoutNodeData& child : data.m_vecChildren)
            pPages->AddPage(Build(child));
        // Comes after the loop because the start page is one of the pages just added.
        pPages->ScrollToPage(data.m_pageView.m_nCurrentPage, false);
    }
    else
    {
        for (const LayoutNodeData& child : data.m_vecChildren)
            pNode->AddChild(Build(child), child.m_nLocalZ);
    }
    return pNode;
}

bool LayoutLoader::ReadFile(const std::string& strPath, LayoutFileData& out)
{
    const std::string strFull = FileUtils::GetInstance().FullPathForFilename(strPath);
    if (strFull.empty())
    {
        LOG_ERROR(kTag, "%s: layout file not found", strPath.c_str());
        return false;
    }
    // The bytes have to live just until Read returns, as it copies strings and numbers into out. A
    // result without bytes is turned down by Read's own empty check.
    const std::vector<uint8_t> vecData = FileUtils::GetInstance().GetDataFromFile(strFull);
    return LayoutReader::Read(vecData.data(), vecData.size(), strPath, out);
}

std::unique_ptr<Node> LayoutLoader::Load(const std::string& strPath)
{
    LayoutFileData data;
    if (!ReadFile(strPath, data)) return nullptr;
    return Build(data.m_root);
}

std::unique_ptr<Node> LayoutLoader::LoadFromBuffer(const uint8_t* pData, std::size_t nSize, const std::string& strName)
{
    LayoutFileData data;
    if (!LayoutReader::Read(pData, nSize, strName, data)) return nullptr;
    return Build(data.m_root);
}

// Works out the size first and the position second, because the position depends on the final box.
// For size, a percentage beats pinning both edges; for position, the left or bottom pin beats the
// opposite pin, then centring, then a percentage. The axes are independent, and one that no rule
// names keeps its values.
void LayoutLoader::ApplyRules(Node* pNode, const LayoutRules& rules, Size szParent)
{
    if (pNode == nullptr || rules.IsEmpty()) return;
    // Absolute values, because a node mirrored with scale -1 still covers a positive width.
    const float fScaleX = std::fabs(pNode->GetScaleX());
    const float fScaleY = std::fabs(pNode->GetScaleY());

    Size sz = pNode->GetContentSize();
    bool bResized = false;
    // The size is divided by the scale below, so an axis scaled to 0 keeps its content size.
    if (fScaleX > 0.0f)
    {
        if (rules.m_bStretchWidth)
        {
            // A parent 800 wide at 50 percent gives 400 in the parent's units, so a node scaled by
            // 2 gets a content width of 200. The max turns a negative percentage into 0.
            sz.width = std::max(0.0f, szParent.width * rules.m_fWidthPercent / 100.0f) / fScaleX;
            bResized = true;
        }
        else if (rules.m_bPinLeft && rules.m_bPinRight)
        {
            // A parent 800 wide with margins 20 and 30 leaves 750, which at scale 0.5 means a
            // content width of 1500. Margins wider than the parent give 0.
            sz.width = std::max(0.0f, szParent.width - rules.m_fMarginLeft - rules.m_fMarginRight) / fScaleX;
            bResized = true;
        }
    }
    if (fScaleY > 0.0f)
    {
        if (rules.m_bStretchHeight)
        {
            sz.height = std::max(0.0f, szParent.height * rules.m_fHeightPercent / 100.0f) / fScaleY;
            bResized = true;
        }
        else if (rules.m_bPinBottom && rules.m_bPinTop)
        {
            sz.height = std::max(0.0f, szParent.height - rules.m_fMarginBottom - rules.m_fMarginTop) / fScaleY;
            bResized = true;
        }
    }
    // A node that is merely moved skips the setter, and with it the work of overrides such as the
    // one in Button.
    if (bResized)
    {
        pNode->SetContentSize(sz);
        sz = pNode->GetContentSize(); // a label keeps the size of its text
    }

    // A node that ignores its anchor is positioned by its lower left corner, which is what an
    // anchor of 0 means in the formulas below.
    const Vec2 anchor = pNode->IsIgnoreAnchorPointForPosition() ? Vec2(0.0f, 0.0f) : pNode->GetAnchorPoint();
    const float fBoxW = sz.width * fScaleX;
    const float fBoxH = sz.height * fScaleY;
    Vec2 pos = pNode->GetPosition();
    // Take a parent 800 wide and a box 200 wide with anchor 0.5: a left margin of 10 gives 10 +
    // 100 = 110, a right margin of 10 gives 800 - 10 - 100 = 690, and centring gives 400. With
    // anchor 0, centring gives 400 - 100 = 300. A percentage places the anchor point itself and
    // ignores the box, so 25 percent gives 200.
    if (rules.m_bPinLeft)
        pos.x = rules.m_fMarginLeft + anchor.x * fBoxW;
    else if (rules.m_bPinRight)
        pos.x = szParent.width - rules.m_fMarginRight - (1.0f - anchor.x) * fBoxW;
    else if (rules.m_bCenterHorizontal)
        pos.x = szParent.width * 0.5f + (anchor.x - 0.5f) * fBoxW;
    else if (rules.m_bPercentX)
        pos.x = szParent.width * rules.m_fPercentX / 100.0f;

    // Y grows upwards, so bottom plays the part of left, and the top margin is measured down from
    // the parent's height.
    if (rules.m_bPinBottom)
        pos.y = rules.m_fMarginBottom + anchor.y * fBoxH;
    else if (rules.m_bPinTop)
        pos.y = szParent.height - rules.m_fMarginTop - (1.0f - anchor.y) * fBoxH;
    else if (rules.m_bCenterVertical)
        pos.y = szParent.height * 0.5f + (anchor.y - 0.5f) * fBoxH;
    else if (rules.m_bPercentY)
        pos.y = szParent.height * rules.m_fPercentY / 100.0f;
    pNode->SetPosition(pos);
}

// A child gets its own rules before the walk goes into it, so its children see the new size. A
// child that is not a LayoutElement stays as it is, but the walk still enters it.
void LayoutLoader::ApplyToChildren(Node* pNode)
{
    if (auto* pPages = dynamic_cast<PageView*>(pNode))
    {
        // Pages are fitted to the view; the view then puts them side by side again.
        const Size szView = pPages->GetContentSize();
        for (std::size_t i = 0; i < pPages->GetPageCount(); ++i)
        {
            Node* pPage = pPages->GetPage(i);
            if (const auto* pElement = dynamic_cast<const LayoutElement*>(pPage))
                ApplyRules(pPage, pElement->GetLayoutRules(), szView);
            ApplyToChildren(pPage);
        }
        // The size is the same as before; the call is made for the rearranging, and comes last
        // because the page rules may just have moved the pages.
        pPages->SetContentSize(szView);
        return;
    }
    const Size szParent = pNode->GetContentSize();
    // The pass does not add or remove nodes, so the child list stays valid while we walk it.
    for (Node* pChild : pNode->GetChildren())
    {
        if (const auto* pElement = dynamic_cast<const LayoutElement*>(pChild))
            ApplyRules(pChild, pElement->GetLayoutRules(), szParent);
        ApplyToChildren(pChild);
    }
}

void LayoutLoader::ApplyLayout(Node* pRoot, Size szRoot)
{
    if (pRoot == nullptr) return;
    // The root's own rules are not applied: szRoot takes their place, and its position is left
    // alone.
    pRoot->SetContentSize(szRoot);
    ApplyToChildren(pRoot);
}
