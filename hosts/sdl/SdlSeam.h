#pragma once
// What the hosts that draw through SDL (the desktop's and the browser's) hand the embedding seam from SDL, in one
// place so that both pass the same: touch phases, and the view's size.

#include "engine/core/Event.h"
#include "hosts/sdl/SdlEventPump.h"

class Embedding;
class SdlGLView;

eTouchPhase ToSeamPhase(eHostTouchPhase ePhase);

// The view's drawable pixels and their ratio to window points go to the seam, and the points to the event pump
// (which scales touches by them). Nothing happens while the view has no size (a window not shown yet).
void ReportSurfaceSize(const SdlGLView& view, SdlEventPump& pump, Embedding& embedding);
