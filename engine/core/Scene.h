#pragma once
// The root of a screen: a node sized to the visible screen, positioned by its origin at (0, 0).
//
// A scene keeps the visible size it was built for (its layout size) for its whole life: after a resize the
// director shows it whole, scaled to fit and centred, instead of stretching or cropping what was laid out.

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

    // The visible size when Init ran, in world units; (0, 0) for a scene that never ran Init (it follows the
    // visible screen).
    Size GetLayoutSize() const { return m_szLayout; }

private:
    Size m_szLayout;
};
