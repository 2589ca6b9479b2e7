#pragma once
// The main menu: arcade, puzzle, the sound and music switches, the leaderboard, and a hidden place for the Java
// side's icon advert. Back asks the Java side to leave the app; the library opens nothing itself.

#include "game/app/KeyboardBase.h"
#include "engine/ui/Widget.h"

#include <memory>

class Button;
class Node;

class HelloWorld : public KeyboardBase
{
public:
    static std::unique_ptr<HelloWorld> Create();
    bool Init() override;
    void OnEnter() override;

    // The menu buttons' handler; acts on touch-ended only.
    void touchEvent(Widget* pSender, eTouchEventType eType);
    void onKeyReleased(int nKeyCode, Event* pEvent) override;

    Node* m_pRootNode = nullptr;

private:
    // Both states of a switch button show the same picture.
    static void SetSwitchPicture(Button* pButton, const char* szPicture);
};
