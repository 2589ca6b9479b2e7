/*
 * Builds a scene in two steps: a default constructor, then Init, which records the visible size.
 * Create returns null when Init fails.
 */
#include "engine/core/Scene.h"

#include "engine/core/Director.h"

Scene::Scene()
{
    SetAnchorPoint(Vec2(0.5f, 0.5f));
    SetIgnoreAnchorPointForPosition(true);
}

Scene::~Scene() = default;

std::unique_ptr<Scene> Scene::Create()
{
    auto pScene = std::make_unique<Scene>();
    if (!pScene->Init()) return nullptr;
    return pScene;
}

bool Scene::Init()
{
    m_szLayout = Director::GetInstance().GetVisibleSize();
    SetContentSize(m_szLayout);
    return true;
}
