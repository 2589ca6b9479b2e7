/*
 * Draws a layer as one untextured quad. The colour given at creation is split into the node's
 * colour and opacity, and Draw joins their displayed values again for all four corners.
 */
#include "engine/core/LayerColor.h"

#include "engine/core/Director.h"

LayerColor::LayerColor() = default;

LayerColor::~LayerColor() = default;

std::unique_ptr<LayerColor> LayerColor::Create(Color4B c4Color, float fWidth, float fHeight)
{
    auto pLayer = std::make_unique<LayerColor>();
    if (!pLayer->InitWithColor(c4Color, fWidth, fHeight)) return nullptr;
    return pLayer;
}

bool LayerColor::InitWithColor(Color4B c4Color, float fWidth, float fHeight)
{
    if (!Layer::Init()) return false;
    // Both sides must be positive to replace the screen size set by Layer::Init: 200 x 0 still
    // gives a full-screen layer.
    if (fWidth > 0.0f && fHeight > 0.0f) SetContentSize(Size(fWidth, fHeight));
    SetColor(Color3B{c4Color.r, c4Color.g, c4Color.b});
    SetOpacity(c4Color.a);
    return true;
}

void LayerColor::Draw(RenderQueue& queue, const AffineTransform& world)
{
    const Size sz = GetContentSize();
    if (sz.width <= 0.0f || sz.height <= 0.0f) return;
    const Color3B c3 = GetDisplayedColor();
    const Color4B c4{c3.r, c3.g, c3.b, GetDisplayedOpacity()};
    QuadCommand quad;
    quad.pTexture = nullptr;
    quad.eProg = eProgram::eProgramColor;
    quad.blend = m_blend;
    // Corner order is bottom-left, bottom-right, top-left, top-right, each then taken through the
    // world transform.
    const Vec2 corners[4] = {Vec2(0.0f, 0.0f), Vec2(sz.width, 0.0f), Vec2(0.0f, sz.height), Vec2(sz.width, sz.height)};
    for (int i = 0; i < 4; ++i)
    {
        const Vec2 p = world.Apply(corners[i]);
        quad.v[i].x = p.x;
        quad.v[i].y = p.y;
        quad.v[i].color = c4;
    }
    queue.AddQuad(quad, GetGlobalZOrder());
}
