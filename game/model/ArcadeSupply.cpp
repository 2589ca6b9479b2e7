// The arcade tray: the shape list, the three slots, and the endless uniformly random supply of pieces with the
// slides that close the gap after a drop and bring the new piece in from the right.

#include "engine/action/Actions.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Sprite.h"
#include "engine/store/FileUtils.h"
#include "engine/store/Random.h"
#include "engine/store/SettingsStore.h"
#include "game/app/ScreenMetrics.h"
#include "game/model/CellBox.h"
#include "game/model/DataManager.h"

#include <algorithm>

namespace
{
constexpr const char* kArcadeFile = "data/arcade.txt";
constexpr float kSlideSeconds = 0.15f;
constexpr float kEntryBeyondScreen = 100.0f;
constexpr float kCos30 = 0.8660254f;
constexpr float kTan30 = 0.57735026f;
constexpr int kZPieceCell = 10;
constexpr int kZPreview = 2;
constexpr uint8_t kPreviewOpacity = 128;
constexpr float kArcadeRotation = -90.0f;

// Tags the tray slides so a later slide (or a pick-up) can finish a running one first.
constexpr int kSlideTag = 0x5117;

// Moves the outer homes 20 units away from even spacing: three slots in a tray 720 wide rest at
// 160, 360 and 560, not 180, 360 and 540.
float HomeOffset(int nSlot)
{
    if (nSlot == 0)
        return -20.0f;
    if (nSlot == 2)
        return 20.0f;
    return 0.0f;
}
} // namespace

void DataManager::FinishSlide(Sprite* pSprite)
{
    if (pSprite == nullptr)
        return;
    // One step of 0.3 s is sure to pass the end of a 0.15 s slide. Merely stopping the action
    // would skip its callback and leave its batch's count short.
    Action* pSlide = pSprite->GetActionByTag(kSlideTag);
    if (pSlide != nullptr && !pSlide->IsDone())
        pSlide->Step(kSlideSeconds * 2.0f); // runs its completion as well, so the slide counters stay whole
}

void DataManager::InitButtomData()
{
    const std::string strText = FileUtils::GetInstance().GetStringFromFile(kArcadeFile);
    const std::vector<std::string_view> vecLines = LevelText::Lines(strText);
    for (size_t i = 1; i < vecLines.size(); ++i)
    {
        if (vecLines[i].empty())
            break;
        m_vecArcadeShapes.push_back(LevelText::SplitMapLine(LevelText::DropCarriageReturn(vecLines[i])));
    }
    if (m_vecArcadeShapes.empty())
        LOG_WARN("data", "%s: no piece shapes after the board line; the tray stays empty", kArcadeFile);
}

void DataManager::InitButtomBlock(Node* pButtomNode)
{
    m_pButtomNode = pButtomNode;
    if (pButtomNode == nullptr)
    {
        LOG_ERROR("arcade", "InitButtomBlock: no tray node; the tray stays empty");
        return;
    }
    pButtomNode->SetLocalZOrder(5);
    for (int i = 0; i < m_nButtomCt; ++i)
        m_vecMoveBlock.emplace_back();

    InitGameState();

    for (int i = 0; i < m_nButtomCt; ++i)
    {
        // In the tutorial a slot whose shape or colour is still -1 after InitGameState stays
        // empty. Otherwise AddButtomMove draws a random value in place of -1.
        const tagBlockMoveDataKey& key = m_vecMoveBlock[i].first;
        if (!m_bTutorial || (key.nShape != -1 && key.nColor != -1))
            AddButtomMove(i, i);
    }
    // Set only after the loop: until then AddButtomMove works out each home and puts the piece
    // straight there; afterwards it slides pieces between the stored homes.
    m_bButtomInited = true;

    m_bGameOver = DisableMove();
    if (m_bGameOver)
    {
        SettingsStore::GetInstance().SetIntegerForKey(m_szKeyScoreCurrent, 0);
        if (HasCallBack())
            Block2Gray(true);
    }
}

// Builds a piece from slot nSrc's shape and colour and places it in slot nDst. Once the tray is
// filled, gaps are closed first, so nDst must be the slot that closing leaves empty.
void DataManager::AddButtomMove(int nDst, int nSrc)
{
    const int nSlots = static_cast<int>(m_vecMoveBlock.size());
    if (nDst < 0 || nDst >= nSlots || nSrc < 0 || nSrc >= nSlots || m_pButtomNode == nullptr)
    {
        LOG_ERROR("arcade", "AddButtomMove(%d, %d): no such tray slot", nDst, nSrc);
        return;
    }
    const int nShapes = static_cast<int>(m_vecArcadeShapes.size());
    if (nShapes == 0)
    {
        LOG_WARN("arcade", "%s: no piece shapes; slot %d stays empty", kArcadeFile, nDst);
        return;
    }

    // The first colour's picture sets the spacing for all ten, so they need to share its size.
    const Size szRef = PictureSize(m_strArcadeBlockImg[0]);
    const float w = szRef.width;
    const float h = szRef.height;
    const float g = m_fGapX;
    const float s = m_fButtomScale;

    // The shape is drawn before the colour; a value that cannot be drawn with (a hand-edited store) is drawn afresh.
    tagBlockMoveDataKey& src = m_vecMoveBlock[nSrc].first;
    // A shape or colour in range is kept, so a fresh random piece needs a value such as -1 here.
    // The result goes back into the key, which then names the piece built.
    int k = src.nShape;
    if (k < 0 || k >= nShapes)
        k = Random::Int(0, nShapes - 1);
    int c = src.nColor;
    if (c < 0 || c > 9)
        c = Random::Int(0, 9);
    src.nShape = k;
    src.nColor = c;

    MoveGrid grid;
    float x = 0.0f;
    float y = 0.0f;
    const MapRows& shape = m_vecArcadeShapes[k];
    for (size_t r = 0; r < shape.size(); ++r)
    {
        std::vector<tagBlockMoveData> vecRow;
        for (const std::string& strCode : shape[r])
        {
            tagBlockMoveData cell;
            if (LevelText::IsShapeCell(strCode))
            {
                std::unique_ptr<Sprite> pBlock = MakeSprite(m_strArcadeBlockImg[c]);
                pBlock->SetScale(s);
                pBlock->SetRotation(kArcadeRotation);
                pBlock->SetPosition(Vec2(x * s, y * s));
                std::unique_ptr<Sprite> pSlot = MakeSprite("block/block_bg_3.png");
                pSlot->SetPosition(pBlock->GetPosition());
                pSlot->SetScale(pBlock->GetScale());
                pSlot->SetRotation(pBlock->GetRotation());
                pSlot->SetVisible(false);
                std::unique_ptr<Sprite> pFind = MakeSprite(m_strArcadeBlockImg[c]);
                pFind->SetRotation(pBlock->GetRotation());
                pFind->SetOpacity(kPreviewOpacity);
                pFind->SetVisible(false);
                cell.pBlock = m_pButtomNode->AddChild(std::move(pBlock), kZPieceCell);
                cell.pSlot = m_pButtomNode->AddChild(std::move(pSlot));
                cell.pFind = m_pButtomNode->AddChild(std::move(pFind), kZPreview);
            }
            // A blank cell is stored too, without sprites, so that grid indices match the shape's
            // rows and columns.
            vecRow.push_back(cell);
            x += h + g;
        }
        grid.push_back(std::move(vecRow));
        // The quarter turn lays the picture's height along the row, so columns are h + g apart.
        // kCos30 * kTan30 is 0.5, which makes the row step w - h / 4 + g * kCos30: for w 100, h
        // 88, g 4 about 81.5. Odd rows start half a column, here 46, to the right.
        y -= w - h * 0.5f * kCos30 * kTan30 + g * kCos30;
        x = (r % 2 == 0) ? (h + g) * 0.5f : 0.0f;
    }

    CellBox box;
    box.Add(grid);
    const Vec2 v2Centre = box.GetCentre();

    // Block and slot picture move as a pair; pFind takes no part in shifts or slides.
    auto forEachSprite = [](MoveGrid& g2, auto&& fn) {
        for (auto& vecRow : g2)
            for (tagBlockMoveData& cell : vecRow)
            {
                if (cell.pBlock != nullptr)
                    fn(cell.pBlock);
                if (cell.pSlot != nullptr)
                    fn(cell.pSlot);
            }
    };

    if (!m_bButtomInited)
    {
        const Size szTray = m_pButtomNode->GetContentSize();
        tagBlockMoveDataKey& dst = m_vecMoveBlock[nDst].first;
        dst.v2Home = Vec2(static_cast<float>(nDst + 1) * szTray.width / static_cast<float>(m_nButtomCt + 1) +
                              HomeOffset(nDst),
                          szTray.height * 0.5f);
        m_vecMoveBlock[nDst].second = std::move(grid);
        dst.bHasBlock = true;
        const Vec2 v2Shift = dst.v2Home - v2Centre;
        forEachSprite(m_vecMoveBlock[nDst].second,
                      [&](Sprite* pSprite) { pSprite->SetPosition(pSprite->GetPosition() + v2Shift); });
        return;
    }

    struct SlideCount
    {
        int nFinished = 0;
        int nStarted = 0;
    };
    auto pCount = std::make_shared<SlideCount>();
    auto fnSlid = ForThisScene([this, pCount]() {
        ++pCount->nFinished;
        if (pCount->nFinished >= pCount->nStarted)
            m_bActionRunning = false;
    });
    auto slide = [&](Sprite* pSprite, Vec2 v2Delta) {
        // A drop made while the previous drop's slides still run: they end first, so every piece lands home.
        FinishSlide(pSprite);
        std::unique_ptr<Sequence> pSlide =
            Sequence::Make(MoveTo::Create(kSlideSeconds, pSprite->GetPosition() + v2Delta), CallFunc::Create(fnSlid));
        pSlide->SetTag(kSlideTag);
        pSprite->RunAction(std::move(pSlide));
    };
    // Every slide is counted before the first can finish, so the last one is the one that clears the flag.
    std::vector<std::pair<Sprite*, Vec2>> vecSlides;

    // Closes gaps from the left, and the swaps carry the new key to the right. With nDst 2, nSrc 0
    // and slot 0 empty, piece 1 goes to slot 0 and piece 2 to slot 1, while the key drawn in slot
    // 0 ends in slot 2, where the new grid goes.
    for (int i = 0; i < nSlots; ++i)
    {
        if (m_vecMoveBlock[i].first.bHasBlock)
            continue;
        int j = i + 1;
        while (j < nSlots && !m_vecMoveBlock[j].first.bHasBlock)
            ++j;
        if (j >= nSlots)
            break;
        // Homes belong to the slots and are not swapped. An offset (160 - 360 = -200) is kept
        // rather than a target, because the sprite may still be in an earlier slide that has to
        // end before its position counts.
        const Vec2 v2Delta = m_vecMoveBlock[i].first.v2Home - m_vecMoveBlock[j].first.v2Home;
        forEachSprite(m_vecMoveBlock[j].second, [&](Sprite* pSprite) { vecSlides.emplace_back(pSprite, v2Delta); });
        tagBlockMoveDataKey& a = m_vecMoveBlock[i].first;
        tagBlockMoveDataKey& b = m_vecMoveBlock[j].first;
        std::swap(m_vecMoveBlock[i].second, m_vecMoveBlock[j].second);
        std::swap(a.bHasBlock, b.bHasBlock);
        std::swap(a.nColor, b.nColor);
        std::swap(a.nShape, b.nShape);
    }

    tagBlockMoveDataKey& dst = m_vecMoveBlock[nDst].first;
    m_vecMoveBlock[nDst].second = std::move(grid);
    dst.bHasBlock = true;
    // From beyond the right edge of the screen the tray was laid out for.
    const float fEntryX = ScreenOf(m_pButtomNode).width + kEntryBeyondScreen;
    forEachSprite(m_vecMoveBlock[nDst].second, [&](Sprite* pSprite) {
        const Vec2 v = pSprite->GetPosition();
        // The piece's centre starts at the entry x and the home's height, so the slide is purely
        // horizontal: on a screen 720 wide with the home at 560, from 820 by -260.
        pSprite->SetPosition(Vec2(fEntryX - v2Centre.x + v.x, dst.v2Home.y - v2Centre.y + v.y));
        vecSlides.emplace_back(pSprite, Vec2(dst.v2Home.x - fEntryX, 0.0f));
    });

    // Each filled cell slides two sprites, so three pieces of four cells make 24 slides and the
    // 24th clears the flag. Were the count still 0, the first to finish would clear it.
    pCount->nStarted = static_cast<int>(vecSlides.size());
    for (const auto& [pSprite, v2Delta] : vecSlides)
        slide(pSprite, v2Delta);
}
