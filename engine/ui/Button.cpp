/*
 * Picks one of up to three textures from the enabled and highlighted flags when it draws, and
 * falls back to the normal texture when a state has none of its own. The loaders fill the
 * textures, and loading the normal one also sets the content size, which in turn re-centres the
 * caption child. That caption is created by the first title setter that needs it. Visit puts a
 * shrink around the base traversal when a press has no picture of its own to show, while Draw adds
 * a single quad.
 */
#include "engine/ui/Button.h"

#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/BitmapLabel.h"
#include "engine/ui/UIDraw.h"

namespace
{
// Above any child a layout gives a button, so the caption stays readable.
constexpr int kTitleLocalZ = 1000;
} // namespace

Button::Button()
{
    SetAnchorPoint(Vec2(0.5f, 0.5f));
    SetTouchEnabled(true);
}

std::unique_ptr<Button> Button::Create()
{
    return std::make_unique<Button>();
}

std::unique_ptr<Button> Button::Create(const std::string& strNormal, const std::string& strPressed,
                                       const std::string& strDisabled)
{
    auto pButton = std::make_unique<Button>();
    if (!pButton->LoadTextures(strNormal, strPressed, strDisabled)) return nullptr;
    return pButton;
}

bool Button::LoadTextures(const std::string& strNormal, const std::string& strPressed, const std::string& strDisabled)
{
    // The normal picture goes first, because its failure has to return before the other two states
    // are touched.
    if (!LoadTextureNormal(strNormal)) return false;
    LoadTexturePressed(strPressed);
    LoadTextureDisabled(strDisabled);
    return true;
}

bool Button::LoadTextureNormal(const std::string& strPath)
{
    Texture* pTexture = TextureCache::GetInstance().AddImage(strPath); // logs a missing picture
    if (pTexture == nullptr) return false;
    m_pNormal = pTexture;
    MarkRedraw();
    m_strNormal = strPath;
    // A size set earlier is overwritten here, so a caller who wants another size has to set it
    // after loading, as LayoutLoader::Build does.
    SetContentSize(pTexture->GetSize());
    return true;
}

bool Button::LoadTexturePressed(const std::string& strPath)
{
    Texture* pTexture = strPath.empty() ? nullptr : TextureCache::GetInstance().AddImage(strPath);
    // A path that fails to load returns before the assignments, so the previous picture and its
    // path both survive.
    if (!strPath.empty() && pTexture == nullptr) return false;
    m_pPressed = pTexture;
    MarkRedraw();
    m_strPressed = pTexture != nullptr ? strPath : std::string();
    return true;
}

bool Button::LoadTextureDisabled(const std::string& strPath)
{
    Texture* pTexture = strPath.empty() ? nullptr : TextureCache::GetInstance().AddImage(strPath);
    if (!strPath.empty() && pTexture == nullptr) return false;
    m_pDisabled = pTexture;
    MarkRedraw();
    m_strDisabled = pTexture != nullptr ? strPath : std::string();
    return true;
}

eButtonState Button::GetState() const
{
    // Disabled wins: a button that is both disabled and highlighted reports disabled.
    if (!IsEnabled()) return eButtonStateDisabled;
    return IsHighlighted() ? eButtonStatePressed : eButtonStateNormal;
}

Texture* Button::GetCurrentTexture() const
{
    switch (GetState())
    {
    case eButtonStateDisabled:
        return m_pDisabled != nullptr ? m_pDisabled : m_pNormal;
    case eButtonStatePressed:
        return m_pPressed != nullptr ? m_pPressed : m_pNormal;
    case eButtonStateNormal:
        break;
    }
    return m_pNormal;
}

bool Button::IsShrunk() const
{
    return m_bZoomOnPress && m_pPressed == nullptr && GetState() == eButtonStatePressed;
}

BitmapLabel* Button::EnsureTitle()
{
    if (m_pTitle == nullptr)
    {
        // AddChild takes over the label and hands back the raw pointer kept here; that pointer
        // being set is what prevents a second label.
        m_pTitle = AddChild(BitmapLabel::Create(), kTitleLocalZ);
        CenterTitle();
    }
    return m_pTitle;
}

void Button::CenterTitle()
{
    // SetContentSize calls this for buttons without a caption too, so a null title is a normal
    // case.
    if (m_pTitle == nullptr) return;
    const Size sz = GetContentSize();
    // Both points are centres: a 200 by 60 button puts the caption's middle at (100, 30).
    m_pTitle->SetAnchorPoint(Vec2(0.5f, 0.5f));
    m_pTitle->SetPosition(sz.width * 0.5f, sz.height * 0.5f);
}

void Button::SetTitleText(const std::string& strText)
{
    EnsureTitle()->SetString(strText);
}

std::string Button::GetTitleText() const
{
    return m_pTitle != nullptr ? m_pTitle->GetString() : std::string();
}

bool Button::SetTitleFontFile(const std::string& strFontFile)
{
    return EnsureTitle()->SetFontFile(strFontFile);
}

void Button::SetTitleColor(Color3B c3Color)
{
    EnsureTitle()->SetColor(c3Color);
}

void Button::SetContentSize(Size szContent)
{
    Widget::SetContentSize(szContent);
    CenterTitle();
}

void Button::Draw(RenderQueue& queue, const AffineTransform& world)
{
    Texture* pTexture = GetCurrentTexture();
    if (pTexture == nullptr) return;
    const Size sz = GetContentSize();
    // Only the borrowed normal picture is greyed; a disabled picture of its own is drawn as it is.
    const bool bGrey = GetState() == eButtonStateDisabled && m_pDisabled == nullptr;
    UIDraw::AddTexturedQuad(
        queue, world, Rect(0.0f, 0.0f, sz.width, sz.height), pTexture,
        Rect(0.0f, 0.0f, pTexture->GetSize().width, pTexture->GetSize().height),
        UIDraw::DisplayedColor(*this), GetGlobalZOrder(), bGrey);
}

void Button::Visit(RenderQueue& queue, const AffineTransform& parentWorld)
{
    if (!IsShrunk())
    {
        Widget::Visit(queue, parentWorld);
        return;
    }
    // Shrink about the content centre in node space: parent * N * Z, injected as parent * (N Z N^-1) so the
    // base visit can still apply N itself.
    const Size sz = GetContentSize();
    const float k = kPressedScale;
    // The translation keeps the centre still: with width 200 and k 0.94 it is 100 * 0.06 = 6, so x
    // = 100 maps to 94 + 6 = 100 while the edges move to 6 and 194.
    const AffineTransform zoom{k, 0.0f, 0.0f, k, sz.width * 0.5f * (1.0f - k), sz.height * 0.5f * (1.0f - k)};
    const AffineTransform toParent = GetNodeToParentTransform();
    Widget::Visit(queue, parentWorld.Concat(toParent.Concat(zoom).Concat(toParent.Inverse())));
}
