/*
 * Attaches a key-release listener to the scene once the engine's set-up has succeeded; it calls
 * the virtual handler, so a derived scene's override receives the key.
 */
#include "game/app/KeyboardBase.h"

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"

bool KeyboardBase::Init()
{
    if (!Scene::Init())
        return false;
    RegisterEvent();
    return true;
}

void KeyboardBase::onKeyReleased(int /*nKeyCode*/, Event* /*pEvent*/) {}

void KeyboardBase::RegisterEvent()
{
    // A failed Init never gets here, leaving no listener behind.
    std::unique_ptr<EventListenerKeyboard> pListener = EventListenerKeyboard::Create();
    pListener->onKeyReleased = [this](int nKeyCode, Event* pEvent) { onKeyReleased(nKeyCode, pEvent); };
    Director::GetInstance().GetEventDispatcher().AddListenerWithSceneGraphPriority(std::move(pListener), this);
}
