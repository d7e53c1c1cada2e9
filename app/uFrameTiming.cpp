/*
 * Times one frame's drawing on the given clocks and reports it to the particle budget.
 */
#include "app/uFrameTiming.h"

double TimeFrame(TFrameBudget& Budget, const TFrameClocks& Clocks, const std::function<size_t()>& Draw,
                 const std::function<void()>& AfterFrame) {
  const double start = Clocks.Seconds();
  const double boxedBefore = Clocks.BoxedSeconds();
  const size_t drawn = Draw();
  const double end = Clocks.Seconds();
  const double boxed = Clocks.BoxedSeconds() - boxedBefore;
  // Time spent in message boxes is taken out, and seconds become milliseconds.
  Budget.FrameDone((end - start - boxed) * 1000, drawn);
  AfterFrame();
  return end;
}
