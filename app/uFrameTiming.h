// What a frame costs, as the particles' budget hears it. The clocks come in as functions so
// that tests drive them without a window.
#pragma once

#include <cstddef>
#include <functional>

#include "app/uFramePace.h"

struct TFrameClocks {
  std::function<double()> Seconds;       // a steady clock
  std::function<double()> BoxedSeconds;  // seconds spent waiting in message boxes so far
};

// Runs one frame: Draw (which returns the particles it drew), then tells Budget what that
// took, less any wait in a message box meanwhile, then AfterFrame: work the frame only
// brought about, such as encoding a screenshot, which is no cost of drawing particles.
// Returns when the drawing ended, on the Seconds clock.
double TimeFrame(TFrameBudget& Budget, const TFrameClocks& Clocks, const std::function<size_t()>& Draw,
                 const std::function<void()>& AfterFrame);
