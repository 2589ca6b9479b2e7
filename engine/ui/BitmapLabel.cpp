/*
 * Keeps a string laid out in a shared bitmap font and queues one textured quad per visible glyph.
 * Changes of text, font or alignment go through Relayout, which rebuilds m_layout and the content
 * size, so Draw only reads the stored result. m_layout points into the glyph table of m_pFont, so
 * the two must be replaced together.
 */
#include "engine/ui/BitmapLabel.h"

#include "engine/render/Texture.h"
#include "engine/ui/UIDraw.h"

BitmapLabel::BitmapLabel()
{
    SetAnchorPoint(Vec2(0.5f, 0.5f));
}

std::unique_ptr<BitmapLabel> BitmapLabel::Create(const std::string& strText, const std::string& strFontFile,
                                                 eTextAlign eAlign)
{
    auto pLabel = std::make_unique<BitmapLabel>();
    pLabel->m_eAlign = eAlign;
    pLabel->m_strText = strText;
    // Text and alignment are set first, so the single Relayout inside SetFontFile already uses
    // them.
    if (!pLabel->SetFontFile(strFontFile)) return nullptr;
    return pLabel;
}

std::unique_ptr<BitmapLabel> BitmapLabel::Create()
{
    return std::make_unique<BitmapLabel>();
}

bool BitmapLabel::SetFontFile(const std::string& strFontFile)
{
    std::shared_ptr<const BitmapFont> pFont = BitmapFont::Load(strFontFile); // logs the failure
    if (!pFont) return false;
    // The old font may be destroyed here, which leaves m_layout with dangling glyph pointers until
    // Relayout runs below.
    m_pFont = std::move(pFont);
    m_strFontFile = strFontFile;
    // Fetch the pages now rather than on the first frame that draws the label.
    for (size_t i = 0; i < m_pFont->GetPageFiles().size(); ++i)
        m_pFont->GetPageTexture(static_cast<int>(i));
    Relayout();
    return true;
}

void BitmapLabel::SetString(const std::string& strText)
{
    if (strText == m_strText) return;
    m_strText = strText;
    Relayout();
}

void BitmapLabel::SetAlignment(eTextAlign eAlign)
{
    if (eAlign == m_eAlign) return;
    m_eAlign = eAlign;
    Relayout();
}

float BitmapLabel::GetLineHeight() const
{
    return m_pFont ? m_pFont->GetLineHeightInUnits() : 0.0f;
}

void BitmapLabel::Relayout()
{
    MarkRedraw();
    if (!m_pFont)
    {
        m_layout = TextLayout();
        return;
    }
    m_layout = m_pFont->LayOutText(m_strText, m_eAlign);
    SetContentSize(m_layout.szText);
}

void BitmapLabel::Draw(RenderQueue& queue, const AffineTransform& world)
{
    if (!m_pFont || m_layout.vecGlyphs.empty()) return;
    const Color4B c4 = UIDraw::DisplayedColor(*this);
    if (c4.a == 0) return;
    for (const PlacedGlyph& placed : m_layout.vecGlyphs)
    {
        const BitmapGlyph& g = *placed.pGlyph;
        // Glyphs without a picture area, such as a space, only moved the pen during layout.
        if (g.nWidth <= 0 || g.nHeight <= 0) continue;
        const Texture* pPage = m_pFont->GetPageTexture(g.nPage);
        if (pPage == nullptr) continue;
        // Glyph rectangles are page pixels; the quad wants the page's units.
        const float fUnit = 1.0f / pPage->GetContentScale();
        UIDraw::AddTexturedQuad(queue, world, placed.rcQuad, pPage,
                                Rect(static_cast<float>(g.nX) * fUnit, static_cast<float>(g.nY) * fUnit,
                                     static_cast<float>(g.nWidth) * fUnit, static_cast<float>(g.nHeight) * fUnit),
                                c4, GetGlobalZOrder());
    }
}
