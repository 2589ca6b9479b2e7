#pragma once
// A pressable picture. Touch handling is on from the start; the callback hears began, moved, then ended when
// the finger is lifted over the button or canceled when it slides off first (see Widget).
//
// Looks: the normal picture; while pressed and the finger is over it, the pressed picture, or, without one, the
// normal picture slightly shrunk about its centre (children and title shrink with it; the node's own scale is
// left alone, so scale actions on a button keep working); when disabled, the disabled picture, or the normal one
// greyed. The content size follows the normal picture; the other pictures are stretched over it.

#include "engine/ui/Widget.h"

#include <memory>
#include <string>

class BitmapLabel;
class Texture;

enum eButtonState : uint8_t
{
    eButtonStateNormal = 0,
    eButtonStatePressed = 1,
    eButtonStateDisabled = 2,
};

class Button : public Widget
{
public:
    // How far a button without a pressed picture shrinks while pressed.
    static constexpr float kPressedScale = 0.94f;

    Button();

    // No pictures yet.
    static std::unique_ptr<Button> Create();
    // nullptr (one log line naming the file) when the normal picture is missing; a missing pressed or disabled
    // picture is logged and left out.
    static std::unique_ptr<Button> Create(const std::string& strNormal, const std::string& strPressed = "",
                                          const std::string& strDisabled = "");

    // "" leaves a state without its own picture. False when the normal picture is missing (nothing changes).
    bool LoadTextures(const std::string& strNormal, const std::string& strPressed, const std::string& strDisabled);
    bool LoadTextureNormal(const std::string& strPath);
    // "" removes the state's picture.
    bool LoadTexturePressed(const std::string& strPath);
    bool LoadTextureDisabled(const std::string& strPath);
    const std::string& GetNormalPicturePath() const { return m_strNormal; }
    const std::string& GetPressedPicturePath() const { return m_strPressed; }
    const std::string& GetDisabledPicturePath() const { return m_strDisabled; }

    eButtonState GetState() const;
    // The picture drawn in the current state (null without one).
    Texture* GetCurrentTexture() const;

    void SetZoomOnPress(bool bZoom)
    {
        if (bZoom != m_bZoomOnPress) MarkRedraw();
        m_bZoomOnPress = bZoom;
    }
    bool IsZoomOnPress() const { return m_bZoomOnPress; }
    // True while the shrink of a press without a pressed picture is applied.
    bool IsShrunk() const;

    // Caption centred on the button, in a bitmap font; created on first use. SetTitleText without a font keeps
    // the text until SetTitleFontFile gives one.
    void SetTitleText(const std::string& strText);
    std::string GetTitleText() const;
    bool SetTitleFontFile(const std::string& strFontFile);
    void SetTitleColor(Color3B c3Color);
    BitmapLabel* GetTitleLabel() const { return m_pTitle; }

    void SetContentSize(Size szContent) override;
    void Draw(RenderQueue& queue, const AffineTransform& world) override;
    void Visit(RenderQueue& queue, const AffineTransform& parentWorld) override;

private:
    BitmapLabel* EnsureTitle();
    void CenterTitle();

    Texture* m_pNormal = nullptr;
    Texture* m_pPressed = nullptr;
    Texture* m_pDisabled = nullptr;
    std::string m_strNormal;
    std::string m_strPressed;
    std::string m_strDisabled;
    bool m_bZoomOnPress = true;
    BitmapLabel* m_pTitle = nullptr; // owned as a child
};
