#include "game/scenes/SelectPack.h"

#include "engine/core/Event.h"
#include "engine/core/Sprite.h"
#include "engine/ui/BitmapLabel.h"
#include "engine/ui/LayoutLoader.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/ScrollView.h"
#include "game/app/ScreenMetrics.h"
#include "game/app/SwitchScene.h"
#include "game/audio/AudioManager.h"
#include "game/model/DataManager.h"
#include "game/scenes/HelloWorld.h"
#include "game/scenes/SelectLevel.h"
#include "game/ui/LayoutNodes.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
constexpr const char* kLayout = "res/csb/pack.csb";
constexpr const char* kEntryLayout = "res/csb/pack_btn.csb";
// Space above, between and below the pack entries.
constexpr float kEntryGap = 20.0f;
// The pack card's rim and shadow, inside its picture's right edge: text ends before it.
constexpr float kCardRim = 34.0f;

float WorldY(const Node* pNode)
{
    const Node* pParent = pNode->GetParent();
    return pParent != nullptr ? pParent->ConvertToWorldSpace(pNode->GetPosition()).y : pNode->GetPositionY();
}
} // namespace

std::unique_ptr<SelectPack> SelectPack::Create()
{
    auto pScene = std::make_unique<SelectPack>();
    if (!pScene->Init()) return nullptr;
    return pScene;
}

bool SelectPack::Init()
{
    if (!KeyboardBase::Init()) return false;

    std::unique_ptr<Node> pLayout = LayoutLoader::Load(kLayout);
    if (!pLayout) pLayout = Node::Create(); // the loader has named the file; the back key still leads out
    m_pRootNode = AddChild(std::move(pLayout));
    LayoutLoader::ApplyLayout(m_pRootNode, g_szScreen);

    if (auto* pBack = dynamic_cast<Widget*>(FindLayoutNode(m_pRootNode, "btn_back", kLayout)))
        pBack->AddTouchEventListener([this](Widget* pSender, eTouchEventType eType) { touchEvent(pSender, eType); });

    DataManager& data = DataManager::GetInstance();
    if (auto* pStars = dynamic_cast<BitmapLabel*>(FindLayoutPath(m_pRootNode, {"stars", "text"}, kLayout)))
        pStars->SetString(std::to_string(data.GetUnlockLevelsTotal()));

    AddLevels(m_pRootNode);
    return true;
}

void SelectPack::AddLevels(Node* pRoot)
{
    auto* pList = dynamic_cast<ScrollView*>(FindLayoutNode(pRoot, "sv", kLayout));
    if (pList == nullptr) return;
    const Size szView = pList->GetContentSize();
    // The list is laid out for the design width; a wider screen keeps it centred.
    pList->SetPositionX(pList->GetPositionX() + 0.5f * (g_szScreen.width - g_szDesign.width));
    pList->SetDirection(eScrollDirectionVertical);
    // Five packs always fit: the list does not move under the finger.
    pList->SetTouchEnabled(false);
    pList->SetBounceEnabled(false);
    pList->SetScrollBarEnabled(false);

    // One entry loaded only to measure its button.
    float fEntryH = 0.0f;
    if (std::unique_ptr<Node> pProbe = LayoutLoader::Load(kEntryLayout))
        if (Node* pButton = FindLayoutNode(pProbe.get(), "btn_pack", kEntryLayout))
            fEntryH = pButton->GetContentSize().height * pButton->GetScaleY();

    DataManager& data = DataManager::GetInstance();
    const int nPacks = static_cast<int>(data.m_vecLevelCt.size());
    // A tall screen spreads the cards over its height (up to a gap of half a card) instead of leaving its
    // bottom empty.
    float fGap = kEntryGap;
    if (nPacks > 0 && fEntryH > 0.0f)
        fGap = std::clamp((szView.height - static_cast<float>(nPacks) * fEntryH) / static_cast<float>(nPacks + 1),
                          kEntryGap, 0.5f * fEntryH);
    const float fWanted = static_cast<float>(nPacks + 1) * fGap + static_cast<float>(nPacks) * fEntryH;
    pList->SetInnerContainerSize(Size(szView.width, std::max(szView.height, fWanted)));
    const Size szInner = pList->GetInnerContainerSize();
    Node* pInner = pList->GetInnerContainer();

    Vec2 v2Place(szInner.width * 0.5f, szInner.height - fGap - 0.5f * fEntryH);
    for (int i = 0; i < nPacks; ++i)
    {
        const int nPack = i + 1;
        std::unique_ptr<Node> pEntry = LayoutLoader::Load(kEntryLayout);
        if (!pEntry) pEntry = Node::Create();
        pEntry->SetPosition(v2Place);
        // Named after its pack, so that a script or a test can address it ("pack_2/btn_pack").
        pEntry->SetName("pack_" + std::to_string(nPack));
        Node* pAdded = pInner->AddChild(std::move(pEntry));
        v2Place.y -= fEntryH + fGap;

        auto* pButton = dynamic_cast<Widget*>(FindLayoutNode(pAdded, "btn_pack", kEntryLayout));
        if (pButton == nullptr) continue;
        pButton->AddTouchEventListener([this](Widget* pSender, eTouchEventType eType) { touchEvent(pSender, eType); });
        pButton->SetSwallowTouches(false);

        data.m_nPack = nPack;
        const int nSolved = data.GetUnlockLevel_2(-1) - 1;
        const int nTotal = data.m_vecLevelCt[static_cast<size_t>(i)];
        if (auto* pCount = dynamic_cast<BitmapLabel*>(FindLayoutNode(pButton, "level_ct", kEntryLayout)))
            pCount->SetString(std::to_string(nSolved) + "/" + std::to_string(nTotal));
        if (auto* pBar = dynamic_cast<ProgressBar*>(FindLayoutNode(pButton, "loading_bar", kEntryLayout)))
            // A pack without levels shows an empty bar rather than a division by zero.
            pBar->SetPercent(nTotal > 0 ? static_cast<float>(nSolved) / static_cast<float>(nTotal) * 100.0f : 0.0f);
        if (auto* pTitle = dynamic_cast<Sprite*>(FindLayoutNode(pButton, "img_title", kEntryLayout)))
        {
            const std::string strPicture = data.GetLevelPackName(i, false);
            if (!strPicture.empty()) pTitle->SetTexture(strPicture);
        }
        if (auto* pPieces = dynamic_cast<BitmapLabel*>(FindLayoutNode(pButton, "block_ct", kEntryLayout)))
        {
            const std::pair<int, int> range = data.GetPackBlockCt(nPack);
            pPieces->SetString(std::to_string(range.first) + "-" + std::to_string(range.second));
            // A wide range ("10-12") would run past the card's rim: it shrinks to the room that is left.
            const float fRoom = pButton->GetContentSize().width - kCardRim - pPieces->GetPositionX();
            const float fWidth = pPieces->GetContentSize().width;
            pPieces->SetScale(fWidth > fRoom && fRoom > 0.0f ? fRoom / fWidth : 1.0f);
        }
        m_mapPackBtn[pButton] = nPack;
    }

    if (szInner.height > szView.height) pList->JumpToPercentVertical(0.0f);
}

void SelectPack::touchEvent(Widget* pSender, eTouchEventType eType)
{
    if (pSender == nullptr) return;
    if (eType == eTouchEventTypeBegan)
    {
        m_fTouchY = WorldY(pSender);
        return;
    }
    if (eType != eTouchEventTypeEnded) return;
    if (std::fabs(WorldY(pSender) - m_fTouchY) > m_fClickDist) return;
    AudioManager::GetInstance().PlaySound(eAudioButton, false);
    const std::string& strName = pSender->GetName();
    if (strName == "btn_back")
    {
        SwitchScene(HelloWorld::Create());
    }
    else if (strName == "btn_pack")
    {
        const auto it = m_mapPackBtn.find(pSender);
        if (it == m_mapPackBtn.end()) return;
        DataManager::GetInstance().m_nPack = it->second;
        SwitchScene(SelectLevel::Create());
    }
}

void SelectPack::onKeyReleased(int nKeyCode, Event* /*pEvent*/)
{
    if (nKeyCode != kKeyBack) return;
    AudioManager::GetInstance().PlaySound(eAudioButton, false);
    SwitchScene(HelloWorld::Create());
}
