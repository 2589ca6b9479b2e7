/*
 * Builds four-vertex quads from node-space rectangles and puts them on the render queue. Both quad
 * functions drop a rectangle without area, then take each corner through the world transform here,
 * so the command holds final positions and a rotated node needs nothing more. The colour arrives
 * ready mixed, normally from DisplayedColor or Modulate.
 */
#include "engine/ui/UIDraw.h"

#include "engine/core/Node.h"
#include "engine/render/Texture.h"

namespace UIDraw
{
Color4B DisplayedColor(const Node& node)
{
    const Color3B c3 = node.GetDisplayedColor();
    return Color4B{c3.r, c3.g, c3.b, node.GetDisplayedOpacity()};
}

void AddTexturedQuad(RenderQueue& queue, const AffineTransform& world, const Rect& rcNode, const Texture* pTexture,
                     const Rect& rcPicture, Color4B c4Color, float fGlobalZ, bool bGrayscale, BlendFunc blend)
{
    if (pTexture == nullptr || pTexture->GetPixelWidth() <= 0 || pTexture->GetPixelHeight() <= 0) return;
    if (rcNode.size.width <= 0.0f || rcNode.size.height <= 0.0f) return;
    const Size szPicture = pTexture->GetSize();
    // Both values are in design units, so the ratio holds whatever the texture's pixel density: a
    // part from x 32 to 64 of a picture 128 wide gives u 0.25 to 0.5.
    const float fLeft = rcPicture.GetMinX() / szPicture.width;
    const float fRight = rcPicture.GetMaxX() / szPicture.width;
    const float fTop = rcPicture.GetMinY() / szPicture.height;
    const float fBottom = rcPicture.GetMaxY() / szPicture.height;

    QuadCommand quad;
    quad.pTexture = pTexture;
    quad.eProg = bGrayscale ? eProgram::eProgramGrayscale : eProgram::eProgramTexture;
    quad.blend = blend;
    const Vec2 corners[4] = {Vec2(rcNode.GetMinX(), rcNode.GetMinY()), Vec2(rcNode.GetMaxX(), rcNode.GetMinY()),
                             Vec2(rcNode.GetMinX(), rcNode.GetMaxY()), Vec2(rcNode.GetMaxX(), rcNode.GetMaxY())};
    const float u[4] = {fLeft, fRight, fLeft, fRight};
    // The node's y grows upwards and the picture's downwards, so the two lower corners, which come
    // first, take the bottom v. Swapping them would draw the picture upside down.
    const float v[4] = {fBottom, fBottom, fTop, fTop};
    for (int i = 0; i < 4; ++i)
    {
        const Vec2 p = world.Apply(corners[i]);
        quad.v[i].x = p.x;
        quad.v[i].y = p.y;
        quad.v[i].u = u[i];
        quad.v[i].v = v[i];
        quad.v[i].color = c4Color;
    }
    queue.AddQuad(quad, fGlobalZ);
}

void AddColorQuad(RenderQueue& queue, const AffineTransform& world, const Rect& rcNode, Color4B c4Color, float fGlobalZ)
{
    if (rcNode.size.width <= 0.0f || rcNode.size.height <= 0.0f) return;
    QuadCommand quad;
    quad.pTexture = nullptr;
    quad.eProg = eProgram::eProgramColor;
    const Vec2 corners[4] = {Vec2(rcNode.GetMinX(), rcNode.GetMinY()), Vec2(rcNode.GetMaxX(), rcNode.GetMinY()),
                             Vec2(rcNode.GetMinX(), rcNode.GetMaxY()), Vec2(rcNode.GetMaxX(), rcNode.GetMaxY())};
    for (int i = 0; i < 4; ++i)
    {
        const Vec2 p = world.Apply(corners[i]);
        quad.v[i].x = p.x;
        quad.v[i].y = p.y;
        quad.v[i].color = c4Color;
    }
    queue.AddQuad(quad, fGlobalZ);
}

Color4B Modulate(Color4B c4, Color3B c3, uint8_t nOpacity)
{
    // Adding 127 rounds to the nearest value instead of down: 200 * 200 gives 40127 / 255 = 157,
    // where plain division gives 156. A factor of 255 leaves the other value unchanged, and the
    // product is computed as int, so it can't overflow.
    const auto mul = [](uint8_t a, uint8_t b) { return static_cast<uint8_t>((a * b + 127) / 255); };
    return Color4B{mul(c4.r, c3.r), mul(c4.g, c3.g), mul(c4.b, c3.b), mul(c4.a, nOpacity)};
}
} // namespace UIDraw
