#pragma once
// Every case starts and ends with a clean director: no scene, schedule, action or listener survives a case.

#include "engine/core/Director.h"
#include "engine/core/Scene.h"

#include <gtest/gtest.h>

// The host's frame step.
constexpr float kFrame = 1.0f / 60.0f;

class EngineCoreTest : public ::testing::Test
{
protected:
    void SetUp() override { Director::GetInstance().Reset(); }
    void TearDown() override { Director::GetInstance().Reset(); }

    // A running scene to hang nodes on (nodes outside the running scene are paused).
    Scene* RunScene()
    {
        auto pScene = Scene::Create();
        Scene* pRaw = pScene.get();
        Director::GetInstance().RunWithScene(std::move(pScene));
        return pRaw;
    }

    static void Ticks(int nCount, float fDelta = kFrame)
    {
        for (int i = 0; i < nCount; ++i)
            Director::GetInstance().Tick(fDelta);
    }
};
