/*
 * Keeps a textured quad ready to draw: a new picture, part or flip recomputes the texture
 * coordinates once, and Draw combines them with the world transform and the current content size.
 * The path overloads load through the texture cache and hand over to the pointer overload of
 * SetTexture, which resets the shown part and the content size. The sprite holds a plain texture
 * pointer and does not delete it, so the texture has to stay alive while it is set here.
 */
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
    // Has to come after SetTexture, which stores the texture's own path; the path the caller asked
    // for replaces it.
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
    // Null empties the sprite: no path, a zero rect and a zero content size, and UpdateTexCoords
    // then turns drawing off.
    m_pTexture = pTexture;
    m_strPicturePath = pTexture != nullptr ? pTexture->GetPath() : std::string();
    const Size sz = pTexture != nullptr ? pTexture->GetSize() : Size();
    m_rectTexture = Rect(0.0f, 0.0f, sz.width, sz.height);
    UpdateTexCoords();
    SetContentSize(sz);
}

void Sprite::SetTextureRect(const Rect& rectPicture)
{
    m_rectTexture = rectPicture;
    UpdateTexCoords();
    SetContentSize(rectPicture.size);
}

void Sprite::UpdateTexCoords()
{
    MarkRedraw(); // every change of picture, its part or a flip comes through here
    const Size szPicture = m_pTexture != nullptr ? m_pTexture->GetSize() : Size();
    const float fTexW = szPicture.width;
    const float fTexH = szPicture.height;
    m_bDrawable = fTexW > 0.0f && fTexH > 0.0f;
    // The old coordinates stay in place, but Draw returns before reading them.
    if (!m_bDrawable) return;
    // Rect and picture size are both in design units, so the content scale cancels out: x from 32
    // to 64 in a picture 128 wide gives 0.25 and 0.5, and a horizontal flip swaps the two.
    m_fTexLeft = m_rectTexture.GetMinX() / fTexW;
    m_fTexRight = m_rectTexture.GetMaxX() / fTexW;
    m_fTexTop = m_rectTexture.GetMinY() / fTexH; // v = 0 is the picture's top row
    m_fTexBottom = m_rectTexture.GetMaxY() / fTexH;
    if (m_bFlippedX) std::swap(m_fTexLeft, m_fTexRight);
    if (m_bFlippedY) std::swap(m_fTexTop, m_fTexBottom);
}

void Sprite::Draw(RenderQueue& queue, const AffineTransform& world)
{
    if (!m_bDrawable) return;
    const Size sz = GetContentSize();
    const float fLeft = m_fTexLeft, fRight = m_fTexRight, fTop = m_fTexTop, fBottom = m_fTexBottom;
    const Color4B c4 = GetDisplayedColor4B();

    // Written straight into the queue; the corners (0, 0), (w, 0), (0, h), (w, h) go through world without the
    // products by zero, which gives the same coordinates as applying the whole transform.
    const eProgram eProg = m_bGrayscale ? eProgram::eProgramGrayscale : eProgram::eProgramTexture;
    QuadVertex* pV = queue.EmplaceQuad(m_pTexture, eProg, m_blend, GetGlobalZOrder());
    const float fAw = world.a * sz.width;
    const float fBw = world.b * sz.width;
    const float fCh = world.c * sz.height;
    const float fDh = world.d * sz.height;
    // The corners at local y = 0 take the bottom v, because v grows downwards in the picture.
    pV[0] = {world.tx, world.ty, fLeft, fBottom, c4};
    pV[1] = {fAw + world.tx, fBw + world.ty, fRight, fBottom, c4};
    pV[2] = {fCh + world.tx, fDh + world.ty, fLeft, fTop, c4};
    pV[3] = {fAw + fCh + world.tx, fBw + fDh + world.ty, fRight, fTop, c4};
}
