/*
 * Turns a percentage into a filled rectangle in node space, then cuts the same share out of the
 * picture; GetFilledRect is the one place where the direction matters, and Draw derives the
 * picture's part from its result.
 */
#include "engine/ui/ProgressBar.h"

#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/UIDraw.h"

#include <algorithm>
#include <cmath>

ProgressBar::ProgressBar()
{
    SetAnchorPoint(Vec2(0.5f, 0.5f));
}

std::unique_ptr<ProgressBar> ProgressBar::Create(const std::string& strPath, float fPercent)
{
    auto pBar = std::make_unique<ProgressBar>();
    if (!pBar->LoadTexture(strPath)) return nullptr;
    pBar->SetPercent(fPercent);
    return pBar;
}

std::unique_ptr<ProgressBar> ProgressBar::Create()
{
    return std::make_unique<ProgressBar>();
}

bool ProgressBar::LoadTexture(const std::string& strPath)
{
    Texture* pTexture = TextureCache::GetInstance().AddImage(strPath); // logs a missing picture
    if (pTexture == nullptr) return false;
    m_pTexture = pTexture;
    MarkRedraw();
    m_strPicture = strPath;
    // Replaces a size set earlier, so a caller who wants a stretched bar sets the size after
    // loading.
    SetContentSize(pTexture->GetSize());
    return true;
}

void ProgressBar::SetPercent(float fPercent)
{
    // NaN is caught first because std::clamp would pass it through, and it would then reach the
    // rectangles.
    const float fClamped = std::isnan(fPercent) ? 0.0f : std::clamp(fPercent, 0.0f, 100.0f);
    if (fClamped != m_fPercent) MarkRedraw();
    m_fPercent = fClamped;
}

Rect ProgressBar::GetFilledRect() const
{
    const Size sz = GetContentSize();
    const float fWidth = sz.width * m_fPercent / 100.0f;
    const float fX = m_eDirection == eBarDirectionRightToLeft ? sz.width - fWidth : 0.0f;
    return Rect(fX, 0.0f, fWidth, sz.height);
}

void ProgressBar::Draw(RenderQueue& queue, const AffineTransform& world)
{
    if (m_pTexture == nullptr || m_fPercent <= 0.0f) return;
    const Size sz = GetContentSize();
    // The width is a divisor below.
    if (sz.width <= 0.0f) return;
    const Rect rcNode = GetFilledRect();
    // The same fraction of the picture as of the bar, so a stretched bar is cut, not squeezed.
    const Size szPicture = m_pTexture->GetSize();
    const float fTexW = szPicture.width;
    // Right to left at 25 %, a bar 200 wide fills 150 to 200; from a picture 80 wide that takes 60
    // to 80.
    const float fFrom = rcNode.GetMinX() / sz.width * fTexW;
    const float fTo = rcNode.GetMaxX() / sz.width * fTexW;
    UIDraw::AddTexturedQuad(queue, world, rcNode, m_pTexture,
                            Rect(fFrom, 0.0f, fTo - fFrom, szPicture.height),
                            UIDraw::DisplayedColor(*this), GetGlobalZOrder());
}
