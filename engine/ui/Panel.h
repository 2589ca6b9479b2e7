#pragma once
// A container: optional background colour and picture (stretched over the content size) and optional clipping of
// its children to its content rectangle. Plain "node" and "layer colour" entries of a layout file are panels too.

#include "engine/ui/Widget.h"

#include <memory>
#include <string>

class Texture;

class Panel : public Widget
{
public:
    static std::unique_ptr<Panel> Create();
    // A panel of size (fWidth, fHeight) filled with c4Color.
    static std::unique_ptr<Panel> CreateWithColor(Color4B c4Color, float fWidth, float fHeight);

    void SetBackgroundColor(Color4B c4Color);
    Color4B GetBackgroundColor() const { return m_c4Background; }
    void SetBackgroundColorEnabled(bool bEnabled)
    {
        if (bEnabled != m_bBackgroundColor) MarkRedraw();
        m_bBackgroundColor = bEnabled;
    }
    bool IsBackgroundColorEnabled() const { return m_bBackgroundColor; }

    // False (one log line) when the picture is missing; the old one stays.
    bool SetBackgroundImage(const std::string& strPath);
    void ClearBackgroundImage();
    const std::string& GetBackgroundImagePath() const { return m_strBackgroundPath; }

    void SetClippingEnabled(bool bEnabled)
    {
        if (bEnabled != m_bClipping) MarkRedraw();
        m_bClipping = bEnabled;
    }
    bool IsClippingEnabled() const { return m_bClipping; }
    bool IsClippingContent() const override { return m_bClipping; }

    void Draw(RenderQueue& queue, const AffineTransform& world) override;

private:
    Color4B m_c4Background{0, 0, 0, 0};
    bool m_bBackgroundColor = false;
    Texture* m_pBackground = nullptr;
    std::string m_strBackgroundPath;
    bool m_bClipping = false;
};
