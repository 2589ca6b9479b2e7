#pragma once
// The root of a screen: a node sized to the visible screen, positioned by its origin at (0, 0).

#include "engine/core/Node.h"

#include <memory>

class Scene : public Node
{
public:
    Scene();
    ~Scene() override;

    static std::unique_ptr<Scene> Create();

    // The engine's part of building a scene: sizes it to the visible screen. Subclasses call Scene::Init() first
    // and fail when it fails.
    virtual bool Init();
};
