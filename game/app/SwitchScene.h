#pragma once
// Every change of scene goes through here with a newly built scene: the dialogs of the old scene are forgotten
// first, then the new scene fades in over 0.4 s.

#include <memory>

class Scene;

constexpr float kSwitchSceneFadeSeconds = 0.4f;

// A null scene (its build failed) changes nothing but the dialog registry, with one log line.
void SwitchScene(std::unique_ptr<Scene> pScene);
