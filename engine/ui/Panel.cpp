/*
 * Draws the background in two layers, the colour fill first and the picture over it, both covering
 * the content size; the setters store what Draw reads and mark a redraw.
 */
#include "engine/ui/Panel.h"

#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/UIDraw.h"

std::unique_ptr<Panel> Panel::Create()
{
    return std::make_unique<Panel>();
}

std::unique_ptr<Panel> Panel::CreateWithColor(Color4B c4Color, float fWidth, float fHeight)
{
    auto pPanel = std::make_unique<Panel>();
    pPanel->SetBackgroundColor(c4Color);
    pPanel->SetContentSize(Size(fWidth, fHeight));
    return pPanel;
}

void Panel::SetBackgroundColor(Color4B c4Color)
{
    m_c4Background = c4Color;
    MarkRedraw();
    // Setting a colour also switches the fill on, even after it was disabled.
    m_bBackgroundColor = true;
}

bool Panel::SetBackgroundImage(const std::string& strPath)
{
    Texture* pTexture = TextureCache::GetInstance().AddImage(strPath);
    // Checked before any member changes, so after a failed load the picture and its path still
    // match.
    if (pTexture == nullptr) return false;
    m_pBackground = pTexture;
    MarkRedraw();
    m_strBackgroundPath = strPath;
    return true;
}

void Panel::ClearBackgroundImage()
{
    m_pBackground = nullptr;
    MarkRedraw();
    m_strBackgroundPath.clear();
}

void Panel::Draw(RenderQueue& queue, const AffineTransform& world)
{
    const Size sz = GetContentSize();
    const Rect rc(0.0f, 0.0f, sz.width, sz.height);
    if (m_bBackgroundColor && m_c4Background.a > 0)
        UIDraw::AddColorQuad(queue, world, rc,
                             UIDraw::Modulate(m_c4Background, GetDisplayedColor(), GetDisplayedOpacity()),
                             GetGlobalZOrder());
    // The whole picture is mapped onto the whole panel, so a 64 x 64 picture on a 320 x 200 panel
    // is stretched unevenly.
    if (m_pBackground != nullptr)
        UIDraw::AddTexturedQuad(queue, world, rc, m_pBackground,
                                Rect(0.0f, 0.0f, m_pBackground->GetSize().width, m_pBackground->GetSize().height),
                                UIDraw::DisplayedColor(*this), GetGlobalZOrder());
}
