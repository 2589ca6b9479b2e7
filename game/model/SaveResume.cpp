// The arcade game in the settings store: after every drop the whole board and the tray's colours and shapes,
// one transaction per save, so the next arcade scene resumes exactly the board after the last completed drop.

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Sprite.h"
#include "engine/store/SettingsStore.h"
#include "game/model/DataManager.h"

namespace
{
constexpr int kZRestoredCell = 4;
}

std::string DataManager::MapKey(int nRow, int nCol)
{
    return "map_" + std::to_string(nRow) + "_" + std::to_string(nCol);
}

std::string DataManager::MovePathKey(int nSlot)
{
    return "move_" + std::to_string(nSlot) + "_path";
}

std::string DataManager::MoveDataKey(int nSlot)
{
    return "move_" + std::to_string(nSlot) + "_data";
}

void DataManager::SaveGameState()
{
    if (m_bTutorial)
        return;
    SettingsStore& store = SettingsStore::GetInstance();
    SettingsStore::Batch batch;
    for (size_t r = 0; r < m_vecMapBlock.size(); ++r)
    {
        for (size_t c = 0; c < m_vecMapBlock[r].size(); ++c)
        {
            const tagBlockData& cell = m_vecMapBlock[r][c];
            store.SetIntegerForKey(MapKey(static_cast<int>(r), static_cast<int>(c)),
                                   cell.pFill != nullptr ? cell.nColor : -1);
        }
    }
    for (size_t i = 0; i < m_vecMoveBlock.size(); ++i)
    {
        store.SetIntegerForKey(MovePathKey(static_cast<int>(i)), m_vecMoveBlock[i].first.nColor);
        store.SetIntegerForKey(MoveDataKey(static_cast<int>(i)), m_vecMoveBlock[i].first.nShape);
    }
}

void DataManager::InitGameState()
{
    if (m_bTutorial)
    {
        LoadTutorial(GetTutorialData());
        return;
    }
    SettingsStore& store = SettingsStore::GetInstance();
    for (size_t r = 0; r < m_vecMapBlock.size(); ++r)
    {
        for (size_t c = 0; c < m_vecMapBlock[r].size(); ++c)
        {
            const std::string strKey = MapKey(static_cast<int>(r), static_cast<int>(c));
            const int v = store.GetIntegerForKey(strKey, -1);
            if (v == -1)
                continue;
            tagBlockData& cell = m_vecMapBlock[r][c];
            // A value that cannot be drawn (a hand-edited store, or a board that changed shape) counts as empty.
            if (v < 0 || v > 9 || !cell.IsPlayable() || m_pMapNode == nullptr)
            {
                LOG_WARN("arcade", "settings.db: %s = %d is not a colour of a playable cell; ignored", strKey.c_str(), v);
                continue;
            }
            std::unique_ptr<Sprite> pSprite = MakeSprite(m_strArcadeBlockImg[v]);
            pSprite->SetPosition(cell.pTop->GetPosition());
            pSprite->SetRotation(cell.pTop->GetRotation());
            cell.pFill = m_pMapNode->AddChild(std::move(pSprite), kZRestoredCell);
            cell.bFilled = true;
            cell.nColor = v;
        }
    }
    const int nShapes = static_cast<int>(m_vecArcadeShapes.size());
    for (size_t i = 0; i < m_vecMoveBlock.size(); ++i)
    {
        tagBlockMoveDataKey& key = m_vecMoveBlock[i].first;
        const std::string strPath = MovePathKey(static_cast<int>(i));
        const std::string strData = MoveDataKey(static_cast<int>(i));
        key.nColor = store.GetIntegerForKey(strPath, -1);
        key.nShape = store.GetIntegerForKey(strData, -1);
        if (key.nColor < -1 || key.nColor > 9)
        {
            LOG_WARN("arcade", "settings.db: %s = %d is not a colour; drawn afresh", strPath.c_str(), key.nColor);
            key.nColor = -1;
        }
        if (key.nShape < -1 || key.nShape >= nShapes)
        {
            LOG_WARN("arcade", "settings.db: %s = %d is not a shape; drawn afresh", strData.c_str(), key.nShape);
            key.nShape = -1;
        }
    }
}

void DataManager::ClearGameState()
{
    SettingsStore& store = SettingsStore::GetInstance();
    // One transaction, so a game killed while it is being cleared never resumes half a board.
    SettingsStore::Batch batch;
    for (size_t r = 0; r < m_vecMapBlock.size(); ++r)
        for (size_t c = 0; c < m_vecMapBlock[r].size(); ++c)
            store.DeleteValueForKey(MapKey(static_cast<int>(r), static_cast<int>(c)));
    for (int i = 0; i < m_nButtomCt; ++i)
    {
        store.DeleteValueForKey(MovePathKey(i));
        store.DeleteValueForKey(MoveDataKey(i));
    }
    // Board keys left by a board of another size would otherwise come back as stray cells in a later game.
    for (const auto& [strKey, nValue] : store.AllValues())
        if (strKey.rfind("map_", 0) == 0 || strKey.rfind("move_", 0) == 0)
            store.DeleteValueForKey(strKey);
    store.SetIntegerForKey(m_szKeyScoreCurrent, 0);
}
