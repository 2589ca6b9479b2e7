#pragma once
// The application the host runs while the game library is not linked in: the design resolution the game uses,
// 1/60 s frames, and the showcase scene.

#include "engine/platform/Application.h"

class ShowcaseApplication : public Application
{
public:
    static constexpr float kDesignWidth = 720.0f;
    static constexpr float kDesignHeight = 1280.0f;

    bool ApplicationDidFinishLaunching() override;
    void ApplicationDidEnterBackground() override;
    void ApplicationWillEnterForeground() override;
};
