#pragma once
// The base of every scene that reacts to the back key: after the engine's scene set-up it listens for key releases
// on itself (so the listener goes away with the scene) and hands them to onKeyReleased.

#include "engine/core/Scene.h"

class Event;

class KeyboardBase : public Scene
{
public:
    bool Init() override;
    // The derived scenes act on the back key (kKeyBack); the base ignores every key.
    virtual void onKeyReleased(int nKeyCode, Event* pEvent);
    void RegisterEvent();
};
