#pragma once
// Script access to redraw on change, for any host on the seam:
//   redraws FRAMES COUNT   runs FRAMES frames and fails (status 3) unless exactly COUNT of them were drawn
//                          (0: a still screen; FRAMES: an animation that draws every frame)
// and the dump's "redraw" object: frames drawn so far, and undrawn frames whose picture had changed (only counted
// under the host's redraw check).

class Embedding;

void RegisterRedrawAutomation(const Embedding& embedding);
