/*
 * Dims the screen through an inverted clip whose stencil shapes are holes, and decides for each
 * touch whether it stops here or passes on. createLayer builds the clip, the dimming and the
 * listener, so the other methods can rely on their pointers. The stencil's children serve as both
 * the visible holes and the hit areas, so adding or clearing them changes both together. The hand
 * is a separate child, found again by its name.
 */
#include "game/ui/TutorialDlg.h"

#include "engine/action/Actions.h"
#include "engine/core/ClippingNode.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/LayerColor.h"
#include "engine/core/Sprite.h"
#include "game/app/ScreenMetrics.h"

std::unique_ptr<TutorialDlg> TutorialDlg::createLayer()
{
    auto pLayer = std::make_unique<TutorialDlg>();
    if (!pLayer->Build())
        return nullptr;
    return pLayer;
}

bool TutorialDlg::Build()
{
    if (!Layer::Init())
        return false;
    // Must come before GetHalfScreen, which computes from this copy.
    m_szScreen = g_szScreen;
    const Vec2 v2Half = GetHalfScreen();
    SetContentSize(m_szScreen);
    SetPosition(v2Half);

    std::unique_ptr<Node> pStencil = Node::Create();
    m_pStencilNode = pStencil.get();
    std::unique_ptr<ClippingNode> pClip = ClippingNode::Create(std::move(pStencil));
    pClip->SetInverted(true);
    pClip->SetAlphaThreshold(0.5f);
    pClip->SetPosition(v2Half);
    pClip->SetContentSize(m_szScreen);
    ClippingNode* pClipNode = AddChild(std::move(pClip), 0, std::string("clip"));

    std::unique_ptr<LayerColor> pDim = LayerColor::Create(Color4B{0, 0, 0, 150}, m_szScreen.width, m_szScreen.height);
    // Centred on the clip's origin: a 720 wide screen is covered from -360 to 360, the frame the
    // stencils use.
    pDim->SetIgnoreAnchorPointForPosition(false);
    pDim->SetAnchorPoint(Vec2(0.5f, 0.5f));
    pDim->SetPosition(Vec2(0.0f, 0.0f));
    pClipNode->AddChild(std::move(pDim));

    std::unique_ptr<EventListenerTouchOneByOne> pListener = EventListenerTouchOneByOne::Create();
    pListener->onTouchBegan = [this](Touch* pTouch, Event* pEvent) { return onTouchBegan(pTouch, pEvent); };
    pListener->onTouchMoved = [](Touch*, Event*) {};
    pListener->onTouchEnded = [](Touch*, Event*) {};
    pListener->onTouchCancelled = [](Touch*, Event*) {};
    pListener->SetSwallowTouches(true);
    m_pTouchListener =
        Director::GetInstance().GetEventDispatcher().AddListenerWithSceneGraphPriority(std::move(pListener), this);
    return true;
}

bool TutorialDlg::onTouchBegan(Touch* pTouch, Event* /*pEvent*/)
{
    if (pTouch->GetId() >= 1)
        return false;
    // Into the stencils' frame: on a 720 x 1280 screen a touch at (400, 300) becomes (40, -340).
    const Vec2 p = pTouch->GetLocation() - GetHalfScreen();
    bool bInWindow = false;
    for (Node* pWindow : m_pStencilNode->GetChildren())
        if (pWindow->GetBoundingBox().ContainsPoint(p))
            bInWindow = true;
    // Chosen anew for each first-finger touch; with no stencils nothing matches, so the touch is
    // swallowed.
    m_pTouchListener->SetSwallowTouches(!bInWindow);
    return true;
}

void TutorialDlg::AddStencil(std::unique_ptr<Node> pStencil)
{
    m_pStencilNode->AddChild(std::move(pStencil));
}

void TutorialDlg::ClearStencil()
{
    m_pStencilNode->RemoveAllChildren();
}

void TutorialDlg::HandAnimate(Vec2 v2From, Vec2 v2To)
{
    const Vec2 v2Half = GetHalfScreen();
    // The hand hangs on the layer, not in the centred clip, so the offset is added back.
    v2From += v2Half;
    v2To += v2Half;
    std::unique_ptr<Sprite> pHand = Sprite::Create("block/hand.png");
    if (!pHand)
        return;
    pHand->SetPosition(v2From);
    pHand->SetGlobalZOrder(10.0f);
    Sprite* pRaw = AddChild(std::move(pHand), 2, std::string("hand"));
    // One second out, 0.3 back, until ClearHandAnimate removes the sprite.
    pRaw->RunAction(RepeatForever::Create(Sequence::Make(MoveTo::Create(1.0f, v2To), MoveTo::Create(0.3f, v2From))));
}

void TutorialDlg::ClearHandAnimate()
{
    if (Node* pHand = GetChildByName("hand"))
    {
        pHand->StopAllActions();
        pHand->RemoveFromParent();
    }
}
