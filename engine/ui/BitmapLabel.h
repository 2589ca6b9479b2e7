#pragma once
// Text in a bitmap font (AngelCode BMFont text format, see BitmapFont). The content size is the laid-out text:
// the widest line by the number of lines times the font's line height; lines are aligned against each other.
// The node's colour tints the glyphs and its opacity fades them, like a sprite.
//
// The string is kept even when the font is missing, so code that reads a label's text back still works.

#include "engine/ui/BitmapFont.h"
#include "engine/ui/Widget.h"

#include <memory>
#include <string>

class BitmapLabel : public Widget
{
public:
    BitmapLabel();

    // nullptr (one log line naming the font) when the font is missing or unreadable.
    static std::unique_ptr<BitmapLabel> Create(const std::string& strText, const std::string& strFontFile,
                                               eTextAlign eAlign = eTextAlignLeft);
    // No font yet: draws nothing until SetFontFile.
    static std::unique_ptr<BitmapLabel> Create();

    // False (one log line) when the font cannot be loaded; the label then keeps its old font.
    bool SetFontFile(const std::string& strFontFile);
    const std::string& GetFontFile() const { return m_strFontFile; }
    const BitmapFont* GetFont() const { return m_pFont.get(); }

    void SetString(const std::string& strText);
    const std::string& GetString() const { return m_strText; }

    void SetAlignment(eTextAlign eAlign);
    eTextAlign GetAlignment() const { return m_eAlign; }

    // The font's line height (0 without a font).
    float GetLineHeight() const;
    const TextLayout& GetTextLayout() const { return m_layout; }

    void Draw(RenderQueue& queue, const AffineTransform& world) override;

private:
    void Relayout();

    std::shared_ptr<const BitmapFont> m_pFont;
    std::string m_strFontFile;
    std::string m_strText;
    eTextAlign m_eAlign = eTextAlignLeft;
    TextLayout m_layout;
};
