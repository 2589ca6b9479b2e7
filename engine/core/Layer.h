#pragma once
// A full-screen container: sized to the visible screen, its position names its origin by default
// (anchor-relative positioning can be switched on with SetIgnoreAnchorPointForPosition(false)).

#include "engine/core/Node.h"

#include <memory>

class Layer : public Node
{
public:
    Layer();
    ~Layer() override;

    static std::unique_ptr<Layer> Create();

    // Sizes the layer to the visible screen. Subclasses call Layer::Init() first.
    virtual bool Init();
};
