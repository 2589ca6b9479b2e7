// The hint. No search is needed: the level's map is its own solution, every playable cell naming the piece that
// covers it, so a hint just marks the cells of one piece's code with blinking copies of that piece's picture.
// A translucent copy of a piece's colour is hard to see on the dark sockets for the dark colours and looks like
// a lit socket for the light ones, so every hint cell also gets a light rim under it: a grey copy of the
// lightest piece picture, a little larger than the cell, that stays while the cell above it blinks. Seen
// through the blinking cell it turns the piece's outline into a pale, glowing patch no placed piece looks like.
// The blink stays between 60% and all of the piece's colour: fainter, the light rim would wash every hint to
// the same near white, and hints of different pieces would look alike.

#include "engine/action/Actions.h"
#include "engine/core/Node.h"
#include "engine/core/Sprite.h"
#include "game/model/DataManager.h"

#include <algorithm>

namespace
{
constexpr int kZHint = 4; // above the board's cell layers (-1 to 2)
constexpr uint8_t kHintOpacityHigh = 255;
constexpr uint8_t kHintOpacityLow = 153;
constexpr float kHintFadeSeconds = 0.5f;
constexpr int kZHintRim = 3; // under the hint cells, above the board's cell layers
// The lightest piece colour: its grey copy is near white with the cell's own bevel and dark edge.
constexpr const char* kHintRimPicture = "block/block_3.png";
constexpr float kHintRimScale = 1.16f;
constexpr uint8_t kHintRimOpacity = 255;
} // namespace

bool DataManager::ShowTips(int* pIndex)
{
    if (m_pMapNode == nullptr)
        return false;

    // The first piece that is neither on the board nor hinted already; placed pieces before it are counted,
    // which in the tutorial (pieces placed in index order) is the chosen piece's index.
    int nPlacedBefore = 0;
    const MoveBlock* pChosen = nullptr;
    for (const MoveBlock& piece : m_vecMoveBlock)
    {
        if (piece.first.bPlaced)
        {
            ++nPlacedBefore;
            continue;
        }
        const bool bHinted = std::any_of(m_vecTips.begin(), m_vecTips.end(),
                                         [&](const auto& tip) { return tip.first == piece.first.strCode; });
        if (bHinted)
            continue;
        pChosen = &piece;
        break;
    }
    if (pChosen == nullptr)
        return false;

    // The hint wears the piece's own colour.
    std::string strPicture;
    for (const auto& vecRow : pChosen->second)
    {
        const auto it =
            std::find_if(vecRow.begin(), vecRow.end(), [](const tagBlockMoveData& cell) { return cell.IsCell(); });
        if (it != vecRow.end() && !it->pBlock->GetPicturePath().empty())
        {
            strPicture = it->pBlock->GetPicturePath();
            break;
        }
    }
    if (strPicture.empty())
        return false;

    // The place in the solution, even where other pieces lie now or while the piece itself rests elsewhere.
    std::vector<Sprite*> vecSprites;
    for (const auto& vecRow : m_vecMapBlock)
    {
        for (const tagBlockData& cell : vecRow)
        {
            if (!cell.IsPlayable() || cell.strCode != pChosen->first.strCode)
                continue;
            std::unique_ptr<Sprite> pRim = MakeSprite(kHintRimPicture);
            pRim->SetPosition(cell.pTop->GetPosition());
            pRim->SetRotation(cell.pTop->GetRotation());
            pRim->SetScale(kHintRimScale);
            pRim->SetGrayscale(true);
            pRim->SetOpacity(kHintRimOpacity);
            m_vecTipRims.push_back(m_pMapNode->AddChild(std::move(pRim), kZHintRim));

            std::unique_ptr<Sprite> pHint = MakeSprite(strPicture);
            pHint->SetPosition(cell.pTop->GetPosition());
            pHint->SetRotation(cell.pTop->GetRotation());
            pHint->SetOpacity(kHintOpacityHigh);
            Sprite* pShown = m_pMapNode->AddChild(std::move(pHint), kZHint);
            pShown->RunAction(RepeatForever::Create(Sequence::Make(FadeTo::Create(kHintFadeSeconds, kHintOpacityLow),
                                                                   FadeTo::Create(kHintFadeSeconds, kHintOpacityHigh))));
            vecSprites.push_back(pShown);
        }
    }
    m_vecTips.emplace_back(pChosen->first.strCode, std::move(vecSprites));
    if (pIndex != nullptr)
        *pIndex = nPlacedBefore;
    return true;
}
