/*
 * Creates the one shared model, passes event codes to the registered receiver, and supplies
 * helpers for pictures, coordinates and greying. GetInstance builds the model on first use; a
 * scene then registers itself, and RaiseEvent hands it codes until another registration replaces
 * or clears it. Work that ends later goes through ForThisScene, which compares scene generations.
 */
#include "game/model/DataManager.h"
#include "engine/core/Director.h"

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"

namespace
{
// The design cell picture (DESIGN.md): used for the geometry when a cell picture is missing, so the board still
// has its shape and its rules.
constexpr Size kDesignCellSize{80.0f, 70.0f};
} // namespace

DataManager& DataManager::GetInstance()
{
    // Statics are destroyed in reverse order of construction, so exit work registered on the next
    // lines, after this object is complete, runs before its destructor.
    static DataManager s_instance;
    // Scenes tell it to forget them from their destructors, so at exit the scene graph goes first.
    static const bool s_bNodesGoFirst = (Director::DropSceneGraphAtExit(), true);
    (void)s_bNodesGoFirst;
    return s_instance;
}

DataManager::DataManager()
{
    for (int i = 0; i < 10; ++i)
    {
        // Indices start at 0 and file numbers at 1: index 0 names block_1.png, index 9
        // block_10.png.
        m_strBlockImg[i] = "block/block_" + std::to_string(i + 1) + ".png";
        m_strArcadeBlockImg[i] = "block/arcade/block_" + std::to_string(i + 1) + ".png";
    }
}

void DataManager::ResetForTests()
{
    m_fnCreateArcadeScene = nullptr;
    m_vecFind.clear();
    m_vecToolMaps.clear();
    m_vecMapRows.clear();
    m_vecPackBlockCt.clear();
    m_vecArcadeShapes.clear();
    m_vecMapBlock.clear();
    m_vecMoveBlock.clear();
    m_vecGridLayout.clear();
    m_fGapX = 0.2f;
    m_fGapY = 0.1f;
    m_nButtomCt = 3;
    m_bButtomInited = false;
    m_fButtomScale = 0.6f;
    m_v2TouchPos = Vec2();
    m_nMoveIndex = -1;
    m_pMapNode = nullptr;
    m_pButtomNode = nullptr;
    m_pCallBackTarget = nullptr;
    m_pfnCallBack = nullptr;
    m_vecTips.clear();
    m_vecTipRims.clear();
    m_nGameMode = kGameModeNone;
    m_bGameOver = false;
    m_bLevelComplete = false;
    m_bActionRunning = false;
    m_bTutorial = false;
    m_pGrayProgram = nullptr;
    m_pNormalProgram = nullptr;
    m_vecLevelCt.clear();
    m_nPack = 1;
    m_nLevel = 1;
    m_nHighScore = 0;
    m_nScore = 0;
    m_mapToolMapCt.clear();
    m_nRemovalsInFlight = 0;
    // Counted up, not set to 0: a completion wrapped before the reset could otherwise match again
    // and run.
    ++m_nSceneGeneration;
}

void DataManager::SetCallBack(Node* pTarget, std::function<void(int)> fnHandler)
{
    if (pTarget == nullptr || !fnHandler)
    {
        m_pCallBackTarget = nullptr;
        m_pfnCallBack = nullptr;
        return;
    }
    m_pCallBackTarget = pTarget;
    m_pfnCallBack = std::move(fnHandler);
}

std::function<void()> DataManager::ForThisScene(std::function<void()> fnDone) const
{
    // The generation is copied when the wrapper is made: one made at 4 runs fnDone while the
    // counter is 4 and does nothing at 5.
    return [this, nGeneration = m_nSceneGeneration, fnDone = std::move(fnDone)]()
    {
        if (nGeneration == m_nSceneGeneration && fnDone)
            fnDone();
    };
}

void DataManager::RaiseEvent(int nCode)
{
    if (m_pCallBackTarget == nullptr || !m_pfnCallBack)
        return;
    // A copy: the handler may register another receiver (or build a new scene) while it runs.
    std::function<void(int)> fnHandler = m_pfnCallBack;
    // Assigning to m_pfnCallBack destroys the closure it held, which must not happen to the one
    // being run.
    fnHandler(nCode);
}

std::unique_ptr<Sprite> DataManager::MakeSprite(const std::string& strPath)
{
    std::unique_ptr<Sprite> pSprite = Sprite::Create(strPath);
    if (!pSprite)
        pSprite = Sprite::Create();
    return pSprite;
}

Size DataManager::PictureSize(const std::string& strPath)
{
    Texture* pTexture = TextureCache::GetInstance().GetTextureForKey(strPath);
    if (pTexture == nullptr)
        pTexture = TextureCache::GetInstance().AddImage(strPath);
    // A picture of zero size counts as missing too; with it the board steps would shrink to the
    // gaps and the cells would pile up.
    if (pTexture == nullptr || pTexture->GetPixelWidth() <= 0 || pTexture->GetPixelHeight() <= 0)
    {
        LOG_WARN("board", "%s: picture missing, using the design cell size 80x70", strPath.c_str());
        return kDesignCellSize;
    }
    return pTexture->GetSize();
}

Vec2 DataManager::BoardToTray(Vec2 v2Board) const
{
    if (m_pMapNode == nullptr || m_pButtomNode == nullptr)
        return v2Board;
    // Each node has its own space, so the point goes up to world space and down again; TrayToBoard
    // is the reverse. With either node absent the point comes back unchanged.
    return m_pButtomNode->ConvertToNodeSpace(m_pMapNode->ConvertToWorldSpace(v2Board));
}

Vec2 DataManager::TrayToBoard(Vec2 v2Tray) const
{
    if (m_pMapNode == nullptr || m_pButtomNode == nullptr)
        return v2Tray;
    return m_pMapNode->ConvertToNodeSpace(m_pButtomNode->ConvertToWorldSpace(v2Tray));
}

void DataManager::ApplyShader(Sprite* pSprite, bool bGray) const
{
    const tagShaderState* pState = bGray ? m_pGrayProgram : m_pNormalProgram;
    // While the chosen state pointer is null the sprite keeps its look.
    if (pSprite != nullptr && pState != nullptr)
        pSprite->SetGrayscale(pState->bGrayscale);
}
