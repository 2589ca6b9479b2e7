#pragma once
// The engine's showcase: what the host shows until the game's own scenes are linked in, and a scene the render
// tests can draw. Every picture is made at run time, so it needs no asset files.
//
// On screen (design 720x1280): hexagons turning and hexagons scaling at the top, a colour band fading in and out,
// a coloured hexagon beside its greyed twin, and at the bottom a dimmed strip with a round window cut out of it
// (an inverted clipping node), where a hexagon can be dragged with a finger or the mouse.

#include "engine/core/Scene.h"

#include <memory>

class Image;
class Sprite;

class ShowcaseScene : public Scene
{
public:
    // Node names, for scripts and tests.
    static constexpr const char* kDraggedName = "dragged";
    static constexpr const char* kGreyName = "grey";
    static constexpr const char* kColourName = "colour";
    static constexpr const char* kFadingName = "fading_layer";
    static constexpr const char* kClipName = "clip_window";
    static constexpr const char* kDimName = "dim";
    // Where the dragged hexagon starts and where the window is, in world units.
    static constexpr float kDraggedStartX = 160.0f;
    static constexpr float kDraggedStartY = 280.0f;
    static constexpr float kWindowX = 360.0f;
    static constexpr float kWindowY = 280.0f;

    static std::unique_ptr<ShowcaseScene> Create();
    bool Init() override;

    // The pictures, cached under "showcase/..." keys (made once per process).
    static void AddPicturesToCache();
    // A flat-topped hexagon touching all four edges, its top edge w - h/2 long, with a darker rim.
    static Image MakeHexagon(int nWidth, int nHeight, uint8_t r, uint8_t g, uint8_t b);

private:
    void AddTurningRow();
    void AddScalingRow();
    void AddFadingLayer();
    void AddGreyPair();
    void AddClippedWindow();
    void AddDraggedSprite();

    Sprite* m_pDragged = nullptr;
    Vec2 m_v2GrabOffset;
};
