/*
 * Paints its test pictures pixel by pixel, puts them in the shared texture cache and builds a
 * scene of animated nodes from them. Init drives it all: the cache is filled first, because the
 * Add... methods look their textures up by key, then each method adds its own part of the screen.
 * After that the actions attached to the nodes do the moving, and a touch listener moves one
 * hexagon through m_pDragged. Child order runs from -2 for the background to 2 for the dimming
 * layer, which therefore covers the dragged hexagon at 1.
 */
#include "hosts/desktop/ShowcaseScene.h"

#include "engine/action/Actions.h"
#include "engine/core/ClippingNode.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/LayerColor.h"
#include "engine/core/Sprite.h"
#include "engine/render/Image.h"
#include "engine/render/TextureCache.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// A printf pattern, not a key itself; HexKey fills in the number.
constexpr const char* kHexKey = "showcase/hex_%d.png";
constexpr const char* kRainbowKey = "showcase/rainbow.png";
constexpr const char* kDiscKey = "showcase/disc.png";
constexpr const char* kCheckerKey = "showcase/checker.png";

// Ten colours stepping in lightness as well as hue.
constexpr uint8_t kPalette[10][3] = {{230, 80, 70},  {245, 160, 50}, {240, 220, 80}, {120, 200, 90},  {60, 150, 110},
                                     {80, 190, 220}, {60, 110, 200}, {140, 90, 200}, {220, 120, 190}, {150, 150, 160}};

std::string HexKey(int nIndex)
{
    char sz[64];
    std::snprintf(sz, sizeof sz, kHexKey, nIndex);
    return sz;
}

// Coverage of a flat-topped hexagon that touches all four edges of a w x h box, sampled 4x4 per pixel.
float HexCoverage(float fX, float fY, float fW, float fH, float fInset)
{
    int nInside = 0;
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx)
        {
            const float px = fX + (static_cast<float>(sx) + 0.5f) / 4.0f;
            const float py = fY + (static_cast<float>(sy) + 0.5f) / 4.0f;
            // The inset lowers the top and bottom edges here and pulls in the slanted sides below,
            // so one function serves both the outline (inset 0) and the face inside the rim.
            const float fHalfH = fH * 0.5f - fInset;
            const float dy = std::fabs(py - fH * 0.5f);
            if (dy > fHalfH) continue;
            // The slanted sides run from the corners of the top edge (h/4 in from each side) to the mid-height
            // points on the left and right edges.
            const float fSlant = fH * 0.25f;
            // For 80 x 70 without inset the half width is 40 at mid-height and 40 - 17.5 = 22.5 at
            // the top, which gives a top edge of 45. The inset counts 1.15 times sideways because
            // the sides lean: a rim of even thickness needs a horizontal shift somewhat larger
            // than its thickness.
            const float fHalfWidthAtY = fW * 0.5f - fInset * 1.15f - fSlant * (dy / (fH * 0.5f));
            if (std::fabs(px - fW * 0.5f) <= fHalfWidthAtY) ++nInside;
        }
    return static_cast<float>(nInside) / 16.0f;
}

uint8_t ToByte(float f)
{
    // Clamping comes first because lighting can push a channel past 255: 245 * 1.08 is 264.6.
    // Adding 0.5 rounds to nearest, and 255.5 still truncates to 255, so the cast can't overflow.
    return static_cast<uint8_t>(std::clamp(f, 0.0f, 255.0f) + 0.5f);
}

Image MakeRainbowHexagon(int nWidth, int nHeight)
{
    Image base = ShowcaseScene::MakeHexagon(nWidth, nHeight, 255, 255, 255);
    std::vector<uint8_t>& vecPixels = base.GetPixels();
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x)
        {
            uint8_t* p = &vecPixels[static_cast<size_t>((y * nWidth + x) * 4)];
            // Hue sweeps left to right; the white picture's shading is kept as a factor.
            const float fHue = static_cast<float>(x) / static_cast<float>(nWidth) * 6.0f;
            // Three clamped ramps over a hue of 0 to 6. At x = 0 only red is 1; at x = 120 of 240
            // the hue is 3, so red is 0 and green and blue are both 1, which is cyan.
            const float fR = std::clamp(std::fabs(fHue - 3.0f) - 1.0f, 0.0f, 1.0f);
            const float fG = std::clamp(2.0f - std::fabs(fHue - 2.0f), 0.0f, 1.0f);
            const float fB = std::clamp(2.0f - std::fabs(fHue - 4.0f), 0.0f, 1.0f);
            // Must be read before p[0] is overwritten. One channel is enough, since the white base
            // has equal red, green and blue. Alpha is left as it is, so the hexagon's outline
            // survives.
            const float fShade = static_cast<float>(p[0]) / 255.0f;
            p[0] = ToByte(fR * 255.0f * fShade);
            p[1] = ToByte(fG * 255.0f * fShade);
            p[2] = ToByte(fB * 255.0f * fShade);
        }
    return base;
}

Image MakeDisc(int nSize)
{
    // Filling with 255 makes every pixel white; the loop then writes alpha alone.
    std::vector<uint8_t> vecPixels(static_cast<size_t>(nSize * nSize * 4), 255);
    const float fRadius = static_cast<float>(nSize) * 0.5f;
    for (int y = 0; y < nSize; ++y)
        for (int x = 0; x < nSize; ++x)
        {
            const float dx = static_cast<float>(x) + 0.5f - fRadius;
            const float dy = static_cast<float>(y) + 0.5f - fRadius;
            // A soft rim, so the clipping node's alpha threshold has something to cut.
            const float fAlpha = std::clamp((fRadius - std::sqrt(dx * dx + dy * dy)) / 6.0f, 0.0f, 1.0f);
            vecPixels[static_cast<size_t>((y * nSize + x) * 4 + 3)] = ToByte(fAlpha * 255.0f);
        }
    Image image;
    image.InitWithRawRGBA(nSize, nSize, std::move(vecPixels));
    return image;
}

Image MakeChecker(int nWidth, int nHeight, int nCell)
{
    std::vector<uint8_t> vecPixels(static_cast<size_t>(nWidth * nHeight * 4));
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x)
        {
            // Integer division gives the cell's column and row, and an even sum is dark. nCell
            // must not be 0.
            const bool bDark = ((x / nCell) + (y / nCell)) % 2 == 0;
            uint8_t* p = &vecPixels[static_cast<size_t>((y * nWidth + x) * 4)];
            p[0] = bDark ? 40 : 56;
            p[1] = bDark ? 46 : 64;
            p[2] = bDark ? 62 : 84;
            p[3] = 255;
        }
    Image image;
    image.InitWithRawRGBA(nWidth, nHeight, std::move(vecPixels));
    return image;
}

std::unique_ptr<Sprite> HexSprite(int nIndex)
{
    // The remainder wraps the index onto the ten cached colours, so it must not be negative.
    // AddPicturesToCache has to run first, or the key has no texture.
    auto pSprite = Sprite::CreateWithTexture(TextureCache::GetInstance().GetTextureForKey(HexKey(nIndex % 10)));
    return pSprite;
}
} // namespace

Image ShowcaseScene::MakeHexagon(int nWidth, int nHeight, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> vecPixels(static_cast<size_t>(nWidth * nHeight * 4));
    const float fW = static_cast<float>(nWidth);
    const float fH = static_cast<float>(nHeight);
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x)
        {
            const float fOuter = HexCoverage(static_cast<float>(x), static_cast<float>(y), fW, fH, 0.0f);
            const float fInner = HexCoverage(static_cast<float>(x), static_cast<float>(y), fW, fH, 5.0f);
            // Rim 40% darker, the face lit a little from the top.
            const float fLight = 1.08f - 0.16f * static_cast<float>(y) / fH;
            // fInner blends face and rim, so the border between them is smooth. For red 230 a rim
            // pixel gets 230 * 0.6 = 138, while a face pixel at mid-height has a light of 1.0 and
            // keeps 230.
            const float fShade = fInner * fLight + (1.0f - fInner) * 0.6f;
            uint8_t* p = &vecPixels[static_cast<size_t>((y * nWidth + x) * 4)];
            p[0] = ToByte(static_cast<float>(r) * fShade);
            p[1] = ToByte(static_cast<float>(g) * fShade);
            p[2] = ToByte(static_cast<float>(b) * fShade);
            // Only alpha takes the outer coverage. The colour is not multiplied by it, so edge
            // pixels keep the full rim colour rather than darkening towards black.
            p[3] = ToByte(fOuter * 255.0f);
        }
    Image image;
    image.InitWithRawRGBA(nWidth, nHeight, std::move(vecPixels));
    return image;
}

void ShowcaseScene::AddPicturesToCache()
{
    TextureCache& cache = TextureCache::GetInstance();
    // AddImage keeps an existing key's texture, but making the pixels costs time: skip when already there.
    if (cache.GetTextureForKey(kCheckerKey)) return;
    for (int i = 0; i < 10; ++i)
        cache.AddImage(MakeHexagon(80, 70, kPalette[i][0], kPalette[i][1], kPalette[i][2]), HexKey(i));
    cache.AddImage(MakeRainbowHexagon(240, 210), kRainbowKey);
    cache.AddImage(MakeDisc(256), kDiscKey);
    // Stays last: the check at the top takes this key as proof that all the others are there. The
    // 90 x 160 size has the proportions of the 720 x 1280 design, so cells remain square when the
    // picture fills it.
    cache.AddImage(MakeChecker(90, 160, 10), kCheckerKey);
}

std::unique_ptr<ShowcaseScene> ShowcaseScene::Create()
{
    // Construction and set-up are separate steps; a scene whose Init fails is destroyed here and
    // the caller gets null.
    auto pScene = std::make_unique<ShowcaseScene>();
    if (!pScene->Init()) return nullptr;
    return pScene;
}

bool ShowcaseScene::Init()
{
    if (!Scene::Init()) return false;
    SetName("showcase");
    AddPicturesToCache();
    const Size szVisible = Director::GetInstance().GetVisibleSize();

    AddChild(LayerColor::Create(Color4B{24, 28, 40, 255}, szVisible.width, szVisible.height), -2, "background");
    auto pChecker = Sprite::CreateWithTexture(TextureCache::GetInstance().GetTextureForKey(kCheckerKey));
    pChecker->SetAnchorPoint(Vec2(0.0f, 0.0f));
    pChecker->SetContentSize(szVisible);
    pChecker->SetOpacity(120);
    AddChild(std::move(pChecker), -1, "checker");

    AddTurningRow();
    AddScalingRow();
    AddFadingLayer();
    AddGreyPair();
    AddDraggedSprite();
    AddClippedWindow();
    return true;
}

void ShowcaseScene::AddTurningRow()
{
    for (int i = 0; i < 4; ++i)
    {
        auto pHex = HexSprite(i);
        pHex->SetPosition(150.0f + 140.0f * static_cast<float>(i), 1140.0f);
        pHex->SetScale(1.3f);
        // Alternate directions and speeds, so a still screenshot shows different angles.
        const float fDegrees = (i % 2 == 0 ? 360.0f : -360.0f);
        // Each pass is a whole turn, so it ends at the angle it began and the repeat shows no
        // jump. The turns take 2, 3, 4 and 5 seconds.
        pHex->RunAction(RepeatForever::Create(RotateBy::Create(2.0f + static_cast<float>(i), fDegrees)));
        AddChild(std::move(pHex), 0, "turning_" + std::to_string(i + 1));
    }
}

void ShowcaseScene::AddScalingRow()
{
    for (int i = 0; i < 4; ++i)
    {
        auto pHex = HexSprite(4 + i);
        pHex->SetPosition(150.0f + 140.0f * static_cast<float>(i), 980.0f);
        // The delay is inside the repeated sequence, so it counts on every pass: the cycles last
        // 1.6, 1.75, 1.9 and 2.05 seconds and the hexagons keep drifting apart. The first pass
        // grows from the initial scale, later ones from 0.7.
        pHex->RunAction(RepeatForever::Create(Sequence::Make(DelayTime::Create(0.15f * static_cast<float>(i)),
                                                             EaseInOut::Create(ScaleTo::Create(0.8f, 1.6f), 2.0f),
                                                             EaseInOut::Create(ScaleTo::Create(0.8f, 0.7f), 2.0f))));
        AddChild(std::move(pHex), 0, "scaling_" + std::to_string(i + 1));
    }
}

void ShowcaseScene::AddFadingLayer()
{
    auto pBand = LayerColor::Create(Color4B{230, 90, 60, 255}, 600.0f, 150.0f);
    pBand->SetPosition(60.0f, 770.0f);
    pBand->RunAction(RepeatForever::Create(Sequence::Make(FadeTo::Create(1.2f, 40), FadeTo::Create(1.2f, 230))));
    AddChild(std::move(pBand), 0, kFadingName);
}

void ShowcaseScene::AddGreyPair()
{
    auto pColour = Sprite::CreateWithTexture(TextureCache::GetInstance().GetTextureForKey(kRainbowKey));
    pColour->SetPosition(220.0f, 590.0f);
    AddChild(std::move(pColour), 0, kColourName);

    auto pGrey = Sprite::CreateWithTexture(TextureCache::GetInstance().GetTextureForKey(kRainbowKey));
    pGrey->SetPosition(500.0f, 590.0f);
    // Both sprites use the same cached texture; the grey is a setting of this sprite alone, so its
    // twin keeps its colours.
    pGrey->SetGrayscale(true);
    AddChild(std::move(pGrey), 0, kGreyName);
}

void ShowcaseScene::AddDraggedSprite()
{
    auto pHex = HexSprite(5);
    pHex->SetPosition(kDraggedStartX, kDraggedStartY);
    pHex->SetScale(1.5f);
    // The scene owns the sprite; m_pDragged is a plain pointer that the touch handlers below use,
    // so the sprite must not be removed while they can still run.
    m_pDragged = AddChild(std::move(pHex), 1, kDraggedName);

    auto pListener = EventListenerTouchOneByOne::Create();
    pListener->SetSwallowTouches(true);
    pListener->onTouchBegan = [this](Touch* pTouch, Event*)
    {
        // Testing in the sprite's own space lets the unscaled 80 x 70 box match whatever scale is
        // showing. The whole box counts, including the clear corners outside the hexagon.
        const Vec2 v2Local = m_pDragged->ConvertToNodeSpace(pTouch->GetLocation());
        const Size sz = m_pDragged->GetContentSize();
        if (!Rect(0.0f, 0.0f, sz.width, sz.height).ContainsPoint(v2Local)) return false;
        // Keeps the grabbed point under the finger. A touch at (180, 290) on a hexagon at (160,
        // 280) stores (20, 10), so a move to (300, 300) puts it at (280, 290). Without the offset
        // its centre would jump to the finger.
        m_v2GrabOffset = ConvertToNodeSpace(pTouch->GetLocation()) - m_pDragged->GetPosition();
        m_pDragged->RunAction(ScaleTo::Create(0.1f, 1.8f));
        return true;
    };
    pListener->onTouchMoved = [this](Touch* pTouch, Event*)
    { m_pDragged->SetPosition(ConvertToNodeSpace(pTouch->GetLocation()) - m_v2GrabOffset); };
    auto fnRelease = [this](Touch*, Event*)
    {
        // A tap can end before the 0.1 second growth does; stopping it first keeps the two
        // scalings from running against each other.
        m_pDragged->StopAllActions();
        m_pDragged->RunAction(ScaleTo::Create(0.1f, 1.5f));
    };
    pListener->onTouchEnded = fnRelease;
    // A cancelled touch must shrink the hexagon too, or it would stay enlarged.
    pListener->onTouchCancelled = fnRelease;
    Director::GetInstance().GetEventDispatcher().AddListenerWithSceneGraphPriority(std::move(pListener), m_pDragged);
}

void ShowcaseScene::AddClippedWindow()
{
    auto pDisc = Sprite::CreateWithTexture(TextureCache::GetInstance().GetTextureForKey(kDiscKey));
    pDisc->SetPosition(kWindowX, kWindowY);
    auto pClip = ClippingNode::Create(std::move(pDisc));
    // Inverted, the disc marks where the layer is not drawn: the dimming covers everything outside
    // the circle. The threshold of 0.5 places the cut halfway up the disc's soft rim.
    pClip->SetInverted(true);
    pClip->SetAlphaThreshold(0.5f);
    const Size szVisible = Director::GetInstance().GetVisibleSize();
    pClip->AddChild(LayerColor::Create(Color4B{0, 0, 0, 170}, szVisible.width, 470.0f), 0, kDimName);
    // Above the dragged hexagon: it shows bright only inside the window.
    AddChild(std::move(pClip), 2, kClipName);
}
