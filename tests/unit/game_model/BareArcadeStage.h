#pragma once
// An arcade game on a bare stage: a scene holding only the board node (680x600 at (360, 760)) and the tray node
// (700x260 at (360, 240)) that the arcade layout gives, with the data model started in arcade mode on them. For
// programs that drive the model without the real scene and its dialogs: the save crash test's child and the drop
// benchmark.

#include "engine/action/ActionManager.h"
#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "game/app/ScreenMetrics.h"
#include "game/model/DataManager.h"

#include <memory>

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

    // Frames until the model and every action are idle (at most ten seconds of them).
    static void Settle()
    {
        for (int i = 0; i < 600 && (DataManager::GetInstance().m_bActionRunning ||
                                    Director::GetInstance().GetActionManager().GetActionCount() > 0);
             ++i)
            Director::GetInstance().Tick(kFrame);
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
