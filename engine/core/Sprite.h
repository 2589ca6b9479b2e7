#pragma once
// A textured quad. The picture is stretched over the content size, which follows the picture whenever the picture
// is set. Pictures come from the texture cache, which looks a path up by its full path first.

#include "engine/core/Node.h"
#include "engine/render/RenderQueue.h"

#include <memory>
#include <string>

class Texture;

class Sprite : public Node
{
public:
    Sprite();
    ~Sprite() override;

    // A sprite of the picture at strPath (resolved through the file lookup). A missing or unreadable picture
    // gives one log line naming the file and nullptr.
    static std::unique_ptr<Sprite> Create(const std::string& strPath);
    // An empty sprite (draws nothing until it gets a texture).
    static std::unique_ptr<Sprite> Create();
    // A sprite of an existing texture (null texture: an empty sprite).
    static std::unique_ptr<Sprite> CreateWithTexture(Texture* pTexture);

    // Replaces the picture; the content size follows. Returns false (and keeps the old picture) when the
    // picture is missing.
    bool SetTexture(const std::string& strPath);
    void SetTexture(Texture* pTexture);
    Texture* GetTexture() const { return m_pTexture; }
    // The path the current picture was set from (a texture set directly: its own path; empty sprite: "").
    const std::string& GetPicturePath() const { return m_strPicturePath; }

    // The part of the picture shown, in the picture's design units (Texture::GetSize: pixels / content scale;
    // top-left origin, as in the file); the content size follows. Setting a texture resets it to the whole picture.
    void SetTextureRect(const Rect& rectPicture);
    Rect GetTextureRect() const { return m_rectTexture; }

    // Draws the picture's luminance instead of its colours.
    void SetGrayscale(bool bGrayscale)
    {
        if (bGrayscale != m_bGrayscale) MarkRedraw();
        m_bGrayscale = bGrayscale;
    }
    bool IsGrayscale() const { return m_bGrayscale; }

    void SetBlendFunc(BlendFunc blend)
    {
        if (!(blend == m_blend)) MarkRedraw();
        m_blend = blend;
    }
    BlendFunc GetBlendFunc() const { return m_blend; }
    void SetFlippedX(bool bFlipped)
    {
        m_bFlippedX = bFlipped;
        UpdateTexCoords();
    }
    void SetFlippedY(bool bFlipped)
    {
        m_bFlippedY = bFlipped;
        UpdateTexCoords();
    }
    bool IsFlippedX() const { return m_bFlippedX; }
    bool IsFlippedY() const { return m_bFlippedY; }

    void Draw(RenderQueue& queue, const AffineTransform& world) override;

private:
    // Texture coordinates of the shown part, worked out when the picture, its part or a flip changes (a texture's
    // size never changes) rather than on every frame.
    void UpdateTexCoords();

    // What drawing reads comes first, together; the path is only for callers.
    Texture* m_pTexture = nullptr;
    float m_fTexLeft = 0.0f;
    float m_fTexRight = 0.0f;
    float m_fTexTop = 0.0f;
    float m_fTexBottom = 0.0f;
    BlendFunc m_blend;
    bool m_bDrawable = false; // a texture of positive size
    bool m_bGrayscale = false;
    bool m_bFlippedX = false;
    bool m_bFlippedY = false;
    Rect m_rectTexture;
    std::string m_strPicturePath;
};
