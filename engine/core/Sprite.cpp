#include "engine/core/Sprite.h"

#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"

Sprite::Sprite()
{
    SetAnchorPoint(Vec2(0.5f, 0.5f));
}

Sprite::~Sprite() = default;

std::unique_ptr<Sprite> Sprite::Create(const std::string& strPath)
{
    // The cache logs the missing or unreadable file itself.
    Texture* pTexture = TextureCache::GetInstance().AddImage(strPath);
    if (pTexture == nullptr) return nullptr;
    auto pSprite = std::make_unique<Sprite>();
    pSprite->SetTexture(pTexture);
    pSprite->m_strPicturePath = strPath;
    return pSprite;
}

std::unique_ptr<Sprite> Sprite::Create()
{
    return std::make_unique<Sprite>();
}

std::unique_ptr<Sprite> Sprite::CreateWithTexture(Texture* pTexture)
{
    auto pSprite = std::make_unique<Sprite>();
    pSprite->SetTexture(pTexture);
    return pSprite;
}

bool Sprite::SetTexture(const std::string& strPath)
{
    Texture* pTexture = TextureCache::GetInstance().AddImage(strPath);
    if (pTexture == nullptr) return false;
    SetTexture(pTexture);
    m_strPicturePath = strPath;
    return true;
}

void Sprite::SetTexture(Texture* pTexture)
{
    m_pTexture = pTexture;
    m_strPicturePath = pTexture != nullptr ? pTexture->GetPath() : std::string();
    const Size sz = pTexture != nullptr ? pTexture->GetSize() : Size();
    m_rectTexture = Rect(0.0f, 0.0f, sz.width, sz.height);
    SetContentSize(sz);
}

void Sprite::SetTextureRect(const Rect& rectPixels)
{
    m_rectTexture = rectPixels;
    SetContentSize(rectPixels.size);
}

void Sprite::Draw(RenderQueue& queue, const AffineTransform& world)
{
    if (m_pTexture == nullptr) return;
    const Size sz = GetContentSize();
    const float fTexW = static_cast<float>(m_pTexture->GetWidth());
    const float fTexH = static_cast<float>(m_pTexture->GetHeight());
    if (fTexW <= 0.0f || fTexH <= 0.0f) return;

    float fLeft = m_rectTexture.GetMinX() / fTexW;
    float fRight = m_rectTexture.GetMaxX() / fTexW;
    float fTop = m_rectTexture.GetMinY() / fTexH; // v = 0 is the picture's top row
    float fBottom = m_rectTexture.GetMaxY() / fTexH;
    if (m_bFlippedX) std::swap(fLeft, fRight);
    if (m_bFlippedY) std::swap(fTop, fBottom);

    const Color3B c3 = GetDisplayedColor();
    const Color4B c4{c3.r, c3.g, c3.b, GetDisplayedOpacity()};

    QuadCommand quad;
    quad.pTexture = m_pTexture;
    quad.eProg = m_bGrayscale ? eProgram::eProgramGrayscale : eProgram::eProgramTexture;
    quad.blend = m_blend;
    const Vec2 corners[4] = {Vec2(0.0f, 0.0f), Vec2(sz.width, 0.0f), Vec2(0.0f, sz.height), Vec2(sz.width, sz.height)};
    const float u[4] = {fLeft, fRight, fLeft, fRight};
    const float v[4] = {fBottom, fBottom, fTop, fTop};
    for (int i = 0; i < 4; ++i)
    {
        const Vec2 p = world.Apply(corners[i]);
        quad.v[i].x = p.x;
        quad.v[i].y = p.y;
        quad.v[i].u = u[i];
        quad.v[i].v = v[i];
        quad.v[i].color = c4;
    }
    queue.AddQuad(quad, GetGlobalZOrder());
}
