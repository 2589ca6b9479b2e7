#include "game/scenes/SelectLevel.h"

#include "engine/action/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Event.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Sprite.h"
#include "engine/ui/BitmapLabel.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/PageView.h"
#include "engine/ui/Panel.h"
#include "game/app/ScreenMetrics.h"
#include "game/app/SwitchScene.h"
#include "game/audio/AudioManager.h"
#include "game/model/DataManager.h"
#include "game/scenes/GamePlay.h"
#include "game/scenes/SelectPack.h"
#include "game/ui/LayoutNodes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace
{
constexpr const char* kLayout = "res/csb/level.csb";
constexpr const char* kSolvedLayout = "res/csb/level_btn.csb";
constexpr const char* kCurrentLayout = "res/csb/level_btn_cur.csb";
constexpr const char* kLockedLayout = "res/csb/level_btn_lock.csb";
constexpr const char* kLockedGiftLayout = "res/csb/level_btn_lock_gift.csb";
constexpr const char* kDotLayout = "res/csb/level_btn_dot.csb";

// Grid margins: the side margin beyond the design width's, the band kept free above the rows and below them.
constexpr float kSideMargin = 50.0f;
constexpr float kTopBand = 50.0f;
constexpr float kRowBands = 100.0f;
// The dots: their row's height and their spacing.
constexpr float kDotY = 150.0f;
// 64 apart: the dots' touch areas (their pictures are 64 x 88 of transparent room around the dot) meet but do
// not overlap, and ten pages still fit the design width.
constexpr float kDotStep = 64.0f;
// Where the rows would stand further apart than the columns (tall screens), the buttons grow instead, up to this
// much, keeping at least the gap between them, and the grid keeps a square pitch in the middle of the page.
// The grown grid may come closer to the screen's sides.
constexpr float kMaxGrow = 1.15f;
constexpr float kMinGapX = 20.0f;
constexpr float kGrowSideMargin = 24.0f;
// What a level number keeps clear of its button's left and right edges.
constexpr float kNumberInset = 22.0f;
constexpr float kDotFadeSeconds = 0.1f;
constexpr int kLevelZOrder = 1;
constexpr int kDotZOrder = 2;
// A layout file's root, or an empty node when the file cannot be read (the loader has named it).
std::unique_ptr<Node> LoadOrEmpty(const char* szLayout)
{
    std::unique_ptr<Node> pRoot = LayoutLoader::Load(szLayout);
    return pRoot ? std::move(pRoot) : Node::Create();
}

float WorldX(const Node* pNode)
{
    const Node* pParent = pNode->GetParent();
    return pParent != nullptr ? pParent->ConvertToWorldSpace(pNode->GetPosition()).x : pNode->GetPositionX();
}

void FadeMark(Node* pActive, uint8_t nOpacity, float fSeconds)
{
    if (pActive == nullptr) return;
    pActive->StopAllActions();
    pActive->RunAction(FadeTo::Create(fSeconds, nOpacity));
}
} // namespace

std::unique_ptr<SelectLevel> SelectLevel::Create()
{
    auto pScene = std::make_unique<SelectLevel>();
    if (!pScene->Init()) return nullptr;
    return pScene;
}

bool SelectLevel::Init()
{
    if (!KeyboardBase::Init()) return false;

    m_pRootNode = AddChild(LoadOrEmpty(kLayout));
    LayoutLoader::ApplyLayout(m_pRootNode, g_szScreen);

    if (auto* pBack = dynamic_cast<Widget*>(FindLayoutNode(m_pRootNode, "btn_back", kLayout)))
        pBack->AddTouchEventListener([this](Widget* pSender, eTouchEventType eType) { touchEvent(pSender, eType); });

    DataManager& data = DataManager::GetInstance();
    if (auto* pTitle = dynamic_cast<Sprite*>(FindLayoutPath(m_pRootNode, {"logo", "title"}, kLayout)))
    {
        const std::string strPicture = data.GetLevelTitle();
        if (!strPicture.empty()) pTitle->SetTexture(strPicture);
    }

    AddLevels(m_pRootNode);

    std::unique_ptr<EventListenerTouchOneByOne> pListener = EventListenerTouchOneByOne::Create();
    pListener->onTouchBegan = [this](Touch* pTouch, Event* pEvent) { return onTouchBegan(pTouch, pEvent); };
    pListener->onTouchMoved = [this](Touch* pTouch, Event* pEvent) { onTouchMoved(pTouch, pEvent); };
    pListener->onTouchEnded = [this](Touch* pTouch, Event* pEvent) { onTouchEnded(pTouch, pEvent); };
    pListener->onTouchCancelled = [this](Touch* pTouch, Event* pEvent) { onTouchCancelled(pTouch, pEvent); };
    pListener->SetSwallowTouches(false);
    Director::GetInstance().GetEventDispatcher().AddListenerWithSceneGraphPriority(std::move(pListener), this);
    return true;
}

void SelectLevel::AddLevels(Node* pRoot)
{
    DataManager& data = DataManager::GetInstance();
    const int nPackIndex = data.m_nPack - 1;
    const int nLevels = nPackIndex >= 0 && nPackIndex < static_cast<int>(data.m_vecLevelCt.size())
                            ? data.m_vecLevelCt[static_cast<size_t>(nPackIndex)]
                            : 0;
    const int nUnlock = data.GetUnlockLevel_2(-1);

    // One solved-level button loaded only to measure it.
    float fBtnW = 0.0f;
    float fBtnH = 0.0f;
    if (std::unique_ptr<Node> pProbe = LayoutLoader::Load(kSolvedLayout))
        if (Node* pButton = FindLayoutNode(pProbe.get(), "btn_level", kSolvedLayout))
        {
            fBtnW = pButton->GetContentSize().width * pButton->GetScaleX();
            fBtnH = pButton->GetContentSize().height * pButton->GetScaleY();
        }

    m_pPageView = dynamic_cast<PageView*>(FindLayoutNode(pRoot, "pv", kLayout));
    if (m_pPageView == nullptr) return;
    const float fW = g_szScreen.width;
    m_pPageView->SetContentSize(Size(fW, m_pPageView->GetContentSize().height));
    const float fH = m_pPageView->GetContentSize().height;

    // Four columns and five rows spread over the page, the side margins growing with a wider screen.
    const float fMargin = 0.5f * (fW - g_szDesign.width) + kSideMargin;
    const float fGapX = (fW - static_cast<float>(kColumns) * fBtnW - 2.0f * fMargin) / static_cast<float>(kColumns + 1);
    const float fGapY = (fH - static_cast<float>(kRows) * fBtnH - kRowBands) / static_cast<float>(kRows + 1);
    float fScale = 1.0f;
    float fPitchX = fBtnW + fGapX;
    float fPitchY = fBtnH + fGapY;
    float fX0 = fMargin + fGapX + 0.5f * fBtnW;
    float fY0 = fH - kTopBand - fGapY - 0.5f * fBtnH;
    if (fBtnW > 0.0f && fPitchY > fPitchX)
    {
        // With the buttons s times as large the column pitch is (W - 2M + s bw) / 5; the growth stops at the
        // smallest gap across, and where the square grid would no longer fit the page's height.
        const float fGrowMargin = fMargin - kSideMargin + kGrowSideMargin;
        const float fInner = fW - 2.0f * fGrowMargin;
        const float fByWidth = (fInner - static_cast<float>(kColumns + 1) * kMinGapX) / (kColumns * fBtnW);
        const float fByHeight = (fH - kRowBands - static_cast<float>(kRows - 1) * fInner / (kColumns + 1)) /
                                (static_cast<float>(kRows - 1) * fBtnW / (kColumns + 1) + fBtnH);
        fScale = std::max(1.0f, std::min({kMaxGrow, fByWidth, fByHeight}));
        const float fGapXScaled = (fInner - kColumns * fScale * fBtnW) / static_cast<float>(kColumns + 1);
        fPitchX = fScale * fBtnW + fGapXScaled;
        fPitchY = std::min(fPitchY, fPitchX);
        fX0 = fGrowMargin + fGapXScaled + 0.5f * fScale * fBtnW;
        fY0 = 0.5f * fH + 0.5f * static_cast<float>(kRows - 1) * fPitchY;
    }

    m_nPageCt = std::max(0, (nLevels + kLevelsPerPage - 1) / kLevelsPerPage);
    Vec2 v2Dot(0.5f * (fW - static_cast<float>(m_nPageCt - 1) * kDotStep), kDotY);

    m_pPageView->SetTouchEnabled(true);
    m_pPageView->SetBounceEnabled(true);

    const Widget::TouchEventCallback fnHandler = [this](Widget* pSender, eTouchEventType eType)
    { touchEvent(pSender, eType); };
    int nLevel = 0;
    for (int nPage = 1; nPage <= m_nPageCt && nLevel < nLevels; ++nPage)
    {
        std::unique_ptr<Panel> pPage = Panel::Create();
        pPage->SetContentSize(Size(fW, fH));
        for (int nSlot = 0; nSlot < kLevelsPerPage && nLevel < nLevels; ++nSlot)
        {
            ++nLevel;
            const bool bLocked = nLevel > nUnlock;
            const char* szLayout = bLocked ? (nSlot == kLevelsPerPage - 1 ? kLockedGiftLayout : kLockedLayout)
                                           : (nLevel == nUnlock ? kCurrentLayout : kSolvedLayout);
            std::unique_ptr<Node> pEntry = LoadOrEmpty(szLayout);
            // Named after its level, so that a script or a test can address it ("level_7/btn_level").
            pEntry->SetName("level_" + std::to_string(nLevel));
            m_vecLevelLayout.emplace_back(szLayout);
            auto* pButton =
                dynamic_cast<Widget*>(FindLayoutNode(pEntry.get(), bLocked ? "btn_lock" : "btn_level", szLayout));
            if (pButton != nullptr)
            {
                if (bLocked)
                {
                    // A locked level takes no touch at all: it can never be pressed.
                    pButton->SetTouchEnabled(false);
                }
                else
                {
                    if (auto* pNumber = dynamic_cast<BitmapLabel*>(FindLayoutNode(pButton, "text", szLayout)))
                    {
                        char szNumber[16];
                        std::snprintf(szNumber, sizeof(szNumber), "%d", nLevel);
                        pNumber->SetString(szNumber);
                        // Three digits would fill the button edge to edge: they shrink to its inner width.
                        const float fRoom = pButton->GetContentSize().width - 2.0f * kNumberInset;
                        const float fWidth = pNumber->GetContentSize().width;
                        pNumber->SetScale(fWidth > fRoom && fRoom > 0.0f ? fRoom / fWidth : 1.0f);
                    }
                    m_mapLevelBtn[pButton] = nLevel;
                }
                pButton->AddTouchEventListener(fnHandler);
                // The page view below must see the touch too: a drag on a button swipes the pages.
                pButton->SetSwallowTouches(false);
                const int nRow = nSlot / kColumns;
                const int nColumn = nSlot % kColumns;
                pButton->SetScale(pButton->GetScaleX() * fScale, pButton->GetScaleY() * fScale);
                pButton->SetPosition(fX0 + static_cast<float>(nColumn) * fPitchX,
                                     fY0 - static_cast<float>(nRow) * fPitchY);
            }
            pPage->AddChild(std::move(pEntry), kLevelZOrder, nLevel);
        }

        std::unique_ptr<Node> pDotRoot = LoadOrEmpty(kDotLayout);
        pDotRoot->SetName("dot_" + std::to_string(nPage));
        if (auto* pDot = dynamic_cast<Widget*>(FindLayoutNode(pDotRoot.get(), "dot", kDotLayout)))
        {
            pDot->AddTouchEventListener(fnHandler);
            if (Node* pActive = FindLayoutNode(pDot, "active", kDotLayout)) pActive->RunAction(FadeTo::Create(0.0f, 0));
            m_vecDots.push_back(pDot);
        }
        pDotRoot->SetPosition(v2Dot);
        v2Dot.x += kDotStep;
        AddChild(std::move(pDotRoot), kDotZOrder, kDotTagStep * nPage);

        m_pPageView->AddPage(std::move(pPage));
    }
    m_pPageView->SetSwallowTouches(false);

    // Open on the page of the current level; with every level solved (and a full last page) that page does not
    // exist and the view stays on the first.
    const int nOpenPage = (nUnlock + kLevelsPerPage - 1) / kLevelsPerPage - 1;
    if (nOpenPage >= 0 && nOpenPage < static_cast<int>(m_pPageView->GetPageCount()))
        m_pPageView->ScrollToPage(nOpenPage, false);

    m_nCurPage = m_pPageView->GetCurrentPageIndex();
    FadeMark(GetDotActive(m_nCurPage), 255, kDotFadeSeconds);
}

Node* SelectLevel::GetDotActive(int nPageIndex) const
{
    Node* pDotRoot = GetChildByTag(kDotTagStep * (nPageIndex + 1));
    if (pDotRoot == nullptr) return nullptr;
    Node* pDot = pDotRoot->GetChildByName("dot");
    if (pDot == nullptr) pDot = pDotRoot->FindChildRecursive("dot");
    return pDot != nullptr ? pDot->GetChildByName("active") : nullptr;
}

void SelectLevel::UpdateDots()
{
    if (m_pPageView == nullptr) return;
    const int nShown = m_pPageView->GetCurrentPageIndex();
    if (nShown == m_nCurPage || m_nCurPage == -1) return;
    FadeMark(GetDotActive(m_nCurPage), 0, kDotFadeSeconds);
    FadeMark(GetDotActive(nShown), 255, kDotFadeSeconds);
    m_nCurPage = nShown;
}

void SelectLevel::touchEvent(Widget* pSender, eTouchEventType eType)
{
    if (pSender == nullptr) return;
    if (eType == eTouchEventTypeBegan)
    {
        m_fTouchX = WorldX(pSender);
        return;
    }
    if (eType != eTouchEventTypeEnded) return;
    // A button that travelled with the pages was swiped, not pressed.
    if (std::fabs(WorldX(pSender) - m_fTouchX) > m_fClickDist) return;
    AudioManager::GetInstance().PlaySound(eAudioButton, false);
    const std::string& strName = pSender->GetName();
    if (strName == "btn_back")
    {
        SwitchScene(SelectPack::Create());
    }
    else if (strName == "dot")
    {
        if (std::find(m_vecDots.begin(), m_vecDots.end(), pSender) != m_vecDots.end() &&
            pSender->GetParent() != nullptr)
        {
            const int nPage = pSender->GetParent()->GetTag() / kDotTagStep;
            if (nPage != m_nCurPage + 1 && m_pPageView != nullptr) m_pPageView->ScrollToPage(nPage - 1);
        }
        UpdateDots();
    }
    else if (strName == "btn_level")
    {
        const auto it = m_mapLevelBtn.find(pSender);
        if (it == m_mapLevelBtn.end()) return;
        DataManager::GetInstance().m_nLevel = it->second;
        SwitchScene(GamePlay::Create());
    }
}

bool SelectLevel::onTouchBegan(Touch* pTouch, Event* /*pEvent*/)
{
    return pTouch != nullptr && pTouch->GetId() <= 0;
}

void SelectLevel::onTouchMoved(Touch* /*pTouch*/, Event* /*pEvent*/) {}

void SelectLevel::onTouchEnded(Touch* /*pTouch*/, Event* /*pEvent*/)
{
    UpdateDots();
}

void SelectLevel::onTouchCancelled(Touch* /*pTouch*/, Event* /*pEvent*/) {}

void SelectLevel::onKeyReleased(int nKeyCode, Event* /*pEvent*/)
{
    if (nKeyCode != kKeyBack) return;
    AudioManager::GetInstance().PlaySound(eAudioButton, false);
    SwitchScene(SelectPack::Create());
}
