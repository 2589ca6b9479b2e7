/*
 * Stateless conversions from SDL's side to the embedding seam; a view's sizes are passed on
 * together or not at all.
 */
#include "hosts/sdl/SdlSeam.h"

#include "engine/platform/Embedding.h"
#include "hosts/sdl/SdlGLView.h"

eTouchPhase ToSeamPhase(eHostTouchPhase ePhase)
{
    switch (ePhase)
    {
    case eHostTouchPhase::eHostTouchPhaseBegan:
        return eTouchPhaseBegan;
    case eHostTouchPhase::eHostTouchPhaseMoved:
        return eTouchPhaseMoved;
    case eHostTouchPhase::eHostTouchPhaseEnded:
        return eTouchPhaseEnded;
    // Shares the return after the switch, so a value outside the enumerators also comes out as
    // cancelled.
    case eHostTouchPhase::eHostTouchPhaseCancelled:
        break;
    }
    return eTouchPhaseCancelled;
}

void ReportSurfaceSize(const SdlGLView& view, SdlEventPump& pump, Embedding& embedding)
{
    const Size szPixels = view.GetFramePixels();
    const Size szPoints = view.GetWindowPoints();
    if (szPixels.width <= 0.0f || szPixels.height <= 0.0f || szPoints.width <= 0.0f) return;
    pump.SetWindowPoints(szPoints);
    // The scale uses widths alone: 1080 pixels over 540 points gives 2.0. The check above keeps
    // the divisor positive.
    embedding.SurfaceChanged(static_cast<int>(szPixels.width), static_cast<int>(szPixels.height),
                             szPixels.width / szPoints.width);
}
