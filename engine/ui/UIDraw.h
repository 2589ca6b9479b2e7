#pragma once
// Quads for the widgets, in the same conventions as Sprite: corners bottom-left, bottom-right, top-left,
// top-right; texture v = 0 at the picture's top row; vertex colour = displayed colour with displayed opacity.

#include "engine/core/Math.h"
#include "engine/render/RenderQueue.h"

class Node;
class Texture;

namespace UIDraw
{
// The node's displayed colour and opacity, as a vertex colour.
Color4B DisplayedColor(const Node& node);

// rcNode: where the quad goes, in node space. rcPicture: the part of the picture, in the picture's design units
// (Texture::GetSize; top-left origin). Nothing is added for a null texture or an empty picture.
void AddTexturedQuad(RenderQueue& queue, const AffineTransform& world, const Rect& rcNode, const Texture* pTexture,
                     const Rect& rcPicture, Color4B c4Color, float fGlobalZ, bool bGrayscale = false,
                     BlendFunc blend = BlendFunc{});

// A solid colour quad over rcNode.
void AddColorQuad(RenderQueue& queue, const AffineTransform& world, const Rect& rcNode, Color4B c4Color,
                  float fGlobalZ);

// c4 with its alpha multiplied by nOpacity / 255 and its colour by c3 (cascaded tints).
Color4B Modulate(Color4B c4, Color3B c3, uint8_t nOpacity);
} // namespace UIDraw
