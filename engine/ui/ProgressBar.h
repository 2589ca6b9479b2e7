#pragma once
// A horizontal bar: its picture cut to a percentage of its width (0..100), growing from the left edge or from
// the right edge. The content size follows the picture; a bar sized otherwise stretches the picture over its
// content size and cuts that at the percentage.

#include "engine/ui/Widget.h"

#include <memory>
#include <string>

class Texture;

enum eBarDirection : uint8_t
{
    eBarDirectionLeftToRight = 0,
    eBarDirectionRightToLeft = 1,
};

class ProgressBar : public Widget
{
public:
    ProgressBar();

    // nullptr (one log line naming the file) when the picture is missing.
    static std::unique_ptr<ProgressBar> Create(const std::string& strPath, float fPercent = 100.0f);
    static std::unique_ptr<ProgressBar> Create();

    // False (the old picture stays) when the picture is missing. The content size follows the picture.
    bool LoadTexture(const std::string& strPath);
    const std::string& GetPicturePath() const { return m_strPicture; }
    Texture* GetTexture() const { return m_pTexture; }

    // Clamped to 0..100; not a number counts as 0.
    void SetPercent(float fPercent);
    float GetPercent() const { return m_fPercent; }

    void SetDirection(eBarDirection eDirection)
    {
        if (eDirection != m_eDirection) MarkRedraw();
        m_eDirection = eDirection;
    }
    eBarDirection GetDirection() const { return m_eDirection; }

    // The drawn part in node space (empty at 0 %).
    Rect GetFilledRect() const;

    void Draw(RenderQueue& queue, const AffineTransform& world) override;

private:
    Texture* m_pTexture = nullptr;
    std::string m_strPicture;
    float m_fPercent = 100.0f;
    eBarDirection m_eDirection = eBarDirectionLeftToRight;
};
