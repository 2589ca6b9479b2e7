#pragma once
// An arcade game on a bare stage: a scene holding only the board node (680x600 at (360, 760)) and the tray node
// (700x260 at (360, 240)) that the arcade layout gives, with the data model started in arcade mode on them. For
// programs that drive the model without the real scene and its dialogs: the save crash test's child, the drop
// benchmark and the model tests.

#include "engine/action/ActionManager.h"
#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "engine/render/Image.h"
#include "engine/render/TextureCache.h"
#include "game/app/ScreenMetrics.h"
#include "game/model/DataManager.h"

#include <memory>
#include <string>
#include <vector>

class BareArcadeStage
{
public:
    static constexpr float kFrame = 1.0f / 60.0f;

    // A fresh scene (replacing the running one) and a new game on it, settled.
    void Start()
    {
        std::unique_ptr<Scene> pScene = Scene::Create();
        std::unique_ptr<Node> pRoot = Node::Create();
        pRoot->SetContentSize(g_szScreen);
        Node* pRootRaw = pScene->AddChild(std::move(pRoot));
        m_pBoard = pRootRaw->AddChild(Container(Size(680, 600), Vec2(360, 760)));
        m_pTray = pRootRaw->AddChild(Container(Size(700, 260), Vec2(360, 240)));
        Node* pReceiver = pScene.get();
        Director& director = Director::GetInstance();
        if (director.GetRunningScene() == nullptr)
            director.RunWithScene(std::move(pScene));
        else
            director.ReplaceScene(std::move(pScene));

        DataManager& data = DataManager::GetInstance();
        data.m_nGameMode = kGameModeArcade;
        data.InitSceneData();
        data.SetCallBack(pReceiver, [](int) {});
        data.InitMapData();
        data.InitButtomData();
        data.InitMapBlock(m_pBoard);
        data.InitButtomBlock(m_pTray);
        Settle();
    }

    // Plain pictures of the cell size under the names the arcade board and tray load, and the shader states the
    // greying needs: enough for the model to run with nothing drawn.
    static void AddStandInPictures()
    {
        auto fnAdd = [](const std::string& strKey)
        {
            Image image;
            image.InitWithRawRGBA(80, 70, std::vector<uint8_t>(80 * 70 * 4, 200));
            TextureCache::GetInstance().AddImage(image, strKey);
        };
        for (const char* szName : {"block/block_bg.png", "block/block_bg_1.png", "block/block_bg_2.png",
                                   "block/block_bg_3.png", "block/block_fixed.png"})
            fnAdd(szName);
        for (int i = 1; i <= 10; ++i)
            fnAdd("block/arcade/block_" + std::to_string(i) + ".png");
        DataManager::GetInstance().CreateShaderStates();
    }

    // Frames until the model and every action are idle (at most ten seconds of them).
    static void Settle()
    {
        for (int i = 0; i < 600 && (DataManager::GetInstance().m_bActionRunning ||
                                    Director::GetInstance().GetActionManager().GetActionCount() > 0);
             ++i)
            Director::GetInstance().Tick(kFrame);
    }

    // Puts a piece of the given shape and colour in a tray slot, at its home at once.
    static void SetSlot(int nSlot, int nShape, int nColor)
    {
        DataManager& data = DataManager::GetInstance();
        MoveBlock& slot = data.m_vecMoveBlock[nSlot];
        for (auto& vecRow : slot.second)
            for (tagBlockMoveData& cell : vecRow)
                for (Sprite* pSprite : {cell.pBlock, cell.pSlot, cell.pFind})
                    if (pSprite != nullptr)
                        pSprite->RemoveFromParent();
        slot.second.clear();
        slot.first.nShape = nShape;
        slot.first.nColor = nColor;
        slot.first.bHasBlock = false;
        const bool bInited = data.m_bButtomInited;
        data.m_bButtomInited = false;
        data.AddButtomMove(nSlot, nSlot);
        data.m_bButtomInited = bInited;
    }

    Node* GetBoard() const { return m_pBoard; }
    Node* GetTray() const { return m_pTray; }

private:
    static std::unique_ptr<Node> Container(Size szContent, Vec2 v2Centre)
    {
        std::unique_ptr<Node> pNode = Node::Create();
        pNode->SetContentSize(szContent);
        pNode->SetAnchorPoint(Vec2(0.5f, 0.5f));
        pNode->SetPosition(v2Centre);
        return pNode;
    }

    Node* m_pBoard = nullptr;
    Node* m_pTray = nullptr;
};
