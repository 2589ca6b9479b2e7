/*
 * Clears the dialog registry before looking at the new scene, then either starts the director with
 * it or fades over from the running one.
 */
#include "game/app/SwitchScene.h"

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "game/ui/UIManager.h"

void SwitchScene(std::unique_ptr<Scene> pScene)
{
    UIManager::GetInstance().ResetUI();
    if (!pScene)
    {
        LOG_ERROR("main", "SwitchScene: the new scene could not be built; staying on the current one");
        return;
    }
    Director& director = Director::GetInstance();
    if (director.GetRunningScene() == nullptr)
    {
        // The first scene has nothing to replace, so it starts without a fade.
        director.RunWithScene(std::move(pScene));
        director.StartAnimation();
        return;
    }
    director.ReplaceSceneWithFade(std::move(pScene), kSwitchSceneFadeSeconds);
}
