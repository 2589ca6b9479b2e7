/*
 * Shared building steps that the dialogs call from their Init: size the layer, load its layout,
 * bind buttons by name, then install the modal listener. The functions keep no state of their own;
 * the layer and the root that LoadLayout returns carry everything from one step to the next. A
 * missing or mistyped node is logged and skipped, so a faulty layout costs a dialog that one part
 * and not the whole build.
 */
#include "game/ui/DialogLayer.h"

#include "engine/core/Director.h"
#include "engine/core/Event.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Layer.h"
#include "engine/core/Log.h"
#include "engine/ui/LayoutLoader.h"
#include "game/app/ScreenMetrics.h"
#include "game/ui/LayoutNodes.h"

namespace
{
constexpr const char* kTag = "dialog";
constexpr int kRootZOrder = 1;
} // namespace

namespace DialogLayer
{
void SizeToScreen(Layer& layer, bool bAnchorCentred)
{
    if (bAnchorCentred)
    {
        // While the anchor is ignored for positioning, setting it would not shift the layer, so
        // the flag is cleared along with it.
        layer.SetIgnoreAnchorPointForPosition(false);
        layer.SetAnchorPoint(Vec2(0.5f, 0.5f));
    }
    // A 720 x 1280 screen puts the layer at (360, 640).
    layer.SetContentSize(g_szScreen);
    layer.SetPosition(Vec2(0.5f * g_szScreen.width, 0.5f * g_szScreen.height));
}

Node* LoadLayout(Layer& layer, const std::string& strLayout)
{
    std::unique_ptr<Node> pRoot = LayoutLoader::Load(strLayout);
    if (!pRoot) pRoot = Node::Create(); // the loader has named the file and what was wrong
    return layer.AddChild(std::move(pRoot), kRootZOrder);
}

Node* FindNode(Node* pRoot, const std::string& strName)
{
    if (pRoot == nullptr) return nullptr;
    return FindLayoutNode(pRoot, strName, "layout root '" + pRoot->GetName() + "'");
}

std::vector<Node*> BindButtons(Node* pRoot, const std::vector<std::string>& vecNames,
                               const Widget::TouchEventCallback& fnHandler)
{
    std::vector<Node*> vecButtons;
    for (const std::string& strName : vecNames)
    {
        Node* pNode = FindNode(pRoot, strName);
        auto* pWidget = dynamic_cast<Widget*>(pNode);
        // The cast gives null both for an absent node and for one of another type. FindNode has
        // logged the absent one, so only the wrong type is reported here.
        if (pWidget == nullptr)
        {
            if (pNode != nullptr)
                LOG_WARN(kTag, "layout root '%s': '%s' is not a button", pRoot->GetName().c_str(), strName.c_str());
            continue;
        }
        pWidget->AddTouchEventListener(fnHandler);
        vecButtons.push_back(pWidget);
    }
    return vecButtons;
}

bool IsFirstFinger(const Touch* pTouch)
{
    // A null touch is never claimed, and a second finger with identifier 1 is left unclaimed too.
    return pTouch != nullptr && pTouch->GetId() <= 0;
}

void InstallModalListener(Layer& layer, std::function<bool(Touch*, Event*)> fnBegan)
{
    std::unique_ptr<EventListenerTouchOneByOne> pListener = EventListenerTouchOneByOne::Create();
    pListener->onTouchBegan = std::move(fnBegan);
    pListener->onTouchMoved = [](Touch*, Event*) {};
    pListener->onTouchEnded = [](Touch*, Event*) {};
    pListener->onTouchCancelled = [](Touch*, Event*) {};
    pListener->SetSwallowTouches(true);
    // The move gives the listener away, so its callbacks and the swallow flag have to be set
    // before this call.
    Director::GetInstance().GetEventDispatcher().AddListenerWithSceneGraphPriority(std::move(pListener), &layer);
}

std::string NameOf(const Widget* pSender)
{
    return pSender != nullptr ? pSender->GetName() : std::string();
}
} // namespace DialogLayer
