/*
 * Sets the frame interval and design resolution before creating the showcase scene, then hands the
 * scene to the director; if creation fails, launch returns false. Entering the background stops
 * the director's animation, and returning starts it again.
 */
#include "hosts/desktop/ShowcaseApplication.h"

#include "engine/core/Director.h"
#include "hosts/desktop/ShowcaseScene.h"

bool ShowcaseApplication::ApplicationDidFinishLaunching()
{
    Director& director = Director::GetInstance();
    director.SetAnimationInterval(1.0f / 60.0f);
    // The whole design rectangle stays visible: a relatively taller screen fixes the width, any other the height.
    const Size szDesign(kDesignWidth, kDesignHeight);
    // The policy is chosen once, from the frame size the director reports at launch.
    director.SetDesignResolutionSize(kDesignWidth, kDesignHeight,
                                     PolicyShowingWholeDesign(szDesign, director.GetFrameSize()));
    auto pScene = ShowcaseScene::Create();
    if (!pScene) return false;
    director.RunWithScene(std::move(pScene));
    return true;
}

void ShowcaseApplication::ApplicationDidEnterBackground()
{
    Director::GetInstance().StopAnimation();
}

void ShowcaseApplication::ApplicationWillEnterForeground()
{
    Director::GetInstance().StartAnimation();
}
