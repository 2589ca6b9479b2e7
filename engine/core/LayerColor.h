#pragma once
// A layer that fills its content rectangle with one colour. Its opacity starts as the colour's alpha.

#include "engine/core/Layer.h"
#include "engine/render/RenderQueue.h"

#include <memory>

class LayerColor : public Layer
{
public:
    LayerColor();
    ~LayerColor() override;

    // A w x h rectangle of colour c4 (w, h <= 0: the visible screen size).
    static std::unique_ptr<LayerColor> Create(Color4B c4Color, float fWidth = 0.0f, float fHeight = 0.0f);

    bool InitWithColor(Color4B c4Color, float fWidth, float fHeight);

    void SetBlendFunc(BlendFunc blend)
    {
        if (!(blend == m_blend)) MarkRedraw();
        m_blend = blend;
    }
    BlendFunc GetBlendFunc() const { return m_blend; }

    void Draw(RenderQueue& queue, const AffineTransform& world) override;

private:
    BlendFunc m_blend;
};
