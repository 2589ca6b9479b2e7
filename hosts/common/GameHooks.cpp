/*
 * Chains the four registrations, game first and monkey last, so a host needs one call for them
 * all.
 */
#include "hosts/common/GameHooks.h"

#include "hosts/common/GameAutomation.h"
#include "hosts/common/MonkeyAutomation.h"
#include "hosts/common/PuzzleSceneAutomation.h"
#include "hosts/common/ShellAutomation.h"

void RegisterGameHooks()
{
    RegisterGameAutomation();
    RegisterShellAutomation();
    RegisterPuzzleSceneAutomation();
    RegisterMonkeyAutomation();
}
