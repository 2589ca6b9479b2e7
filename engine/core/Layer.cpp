/*
 * Sets up a node with a centred anchor that positioning ignores, then sizes it to the visible
 * screen in Init.
 */
#include "engine/core/Layer.h"

#include "engine/core/Director.h"

Layer::Layer()
{
    SetAnchorPoint(Vec2(0.5f, 0.5f));
    SetIgnoreAnchorPointForPosition(true);
}

Layer::~Layer() = default;

std::unique_ptr<Layer> Layer::Create()
{
    auto pLayer = std::make_unique<Layer>();
    if (!pLayer->Init()) return nullptr;
    return pLayer;
}

bool Layer::Init()
{
    SetContentSize(Director::GetInstance().GetVisibleSize());
    return true;
}
