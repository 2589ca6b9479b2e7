#pragma once
// The first scene of every launch: the loading screen with its running dots while every scrambled picture of
// the game is brought into the texture cache through the one loader thread. A moment after the last picture has
// arrived (and every file of the tree still on its way, see FileUtils::ExpectFiles) it opens the daily gift over
// itself, when one is due, or goes on to the main menu.
//
// It has no back-key handler: back does nothing while loading.

#include "engine/core/Scene.h"

#include <memory>
#include <string>
#include <vector>

class Node;
class Texture;

class Loading : public Scene
{
public:
    // The pictures requested asynchronously, in request order; the last one carries the completion marker.
    static const std::vector<std::string>& GetPreloadList();
    // The loading screen's own pictures, decoded synchronously before its layout is built.
    static const std::vector<std::string>& GetLoadingPictures();
    // The tag of the last request.
    static constexpr const char* kOverTag = "OVER";
    static constexpr float kDotStep = 0.2f;
    static constexpr float kFinishDelay = 1.2f;

    static std::unique_ptr<Loading> Create();
    ~Loading() override;
    bool Init() override;
    void Update(float fDelta) override;

    // Completion of one asynchronous request; the tag "OVER" marks the last one.
    void LoadSprite(Texture* pTexture, const std::string& strTag);
    // True when the daily gift is due and its dialog has been opened over this scene.
    bool UpdateGift();
    // Receiver of the UI manager's codes: 13 (the gift's OK) goes on to the main menu.
    void CallBackUI(int nCode);

    // The dots belong to the layout, which belongs to the scene, so plain pointers live exactly as long as we do.
    std::vector<Node*> m_vecDots;
    bool m_bOver = false;
    float m_fDotTime = 0.0f;
    float m_fOverTime = 0.0f;
    // Asynchronous requests delivered so far (for the dump and tests).
    int m_nLoaded = 0;
    Node* m_pRootNode = nullptr;

private:
    // Expires with the scene: a request delivered after that finds no scene to report to.
    std::shared_ptr<int> m_pAlive = std::make_shared<int>(0);

    void StepDots();
};
