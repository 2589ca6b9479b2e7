#pragma once
// A picture placed by a layout file: a Sprite that also carries layout-pass rules. Game code can treat it as a
// plain Sprite (SetTexture replaces the picture; the content size follows).

#include "engine/core/Sprite.h"
#include "engine/ui/LayoutRules.h"

#include <memory>
#include <string>

class ImageView : public Sprite, public LayoutElement
{
public:
    // nullptr (one log line naming the file) when the picture is missing.
    static std::unique_ptr<ImageView> Create(const std::string& strPath);
    // No picture yet.
    static std::unique_ptr<ImageView> Create();

    bool LoadTexture(const std::string& strPath) { return SetTexture(strPath); }
};
