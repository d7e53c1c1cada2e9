#include <gtest/gtest.h>

#include "app/uFrameTiming.h"

#include <algorithm>

namespace {
// A fake clock and message-box tally, and a renderer whose frames take FixedMs plus
// PerParticleMs for each of the Live particles the budget lets it draw.
struct TFakeFrames {
  static constexpr double FixedMs = 20, PerParticleMs = 1e-4;
  static constexpr size_t Live = 100000;  // all of them fit: 30 ms of a 50 ms budget
  double Now = 0, Boxed = 0;
  TFrameBudget Budget;

  // One frame: ExtraDrawS more seconds of drawing, of which BoxS waiting in a message box,
  // and AfterS seconds of work after the frame.
  void Frame(double ExtraDrawS = 0, double BoxS = 0, double AfterS = 0) {
    const TFrameClocks clocks{[this] { return Now; }, [this] { return Boxed; }};
    TimeFrame(
        Budget, clocks,
        [&] {
          const size_t drawn = std::min(Budget.Limit(), Live);
          Now += (FixedMs + PerParticleMs * static_cast<double>(drawn)) / 1000 + ExtraDrawS + BoxS;
          Boxed += BoxS;
          return drawn;
        },
        [&] { Now += AfterS; });
  }
};
}  // namespace

// Once every particle is drawn within the budget, one frame carries something that takes
// far longer than the drawing. Only a slow drawing may thin the next frames; a screenshot
// encoded after the frame or a message box waited for during it must not.
TEST(FrameTiming, OnlyTheDrawingCountsAgainstTheParticles) {
  struct TCase {
    const char* What;
    double ExtraDrawS, BoxS, AfterS;
    bool Thins;
  };
  const TCase cases[] = {
      {"a slow screenshot after the frame", 0, 0, 0.4, false},
      {"a message box during the frame", 0, 2.0, 0, false},
      {"a message box during the frame and a slow screenshot", 0, 2.0, 0.4, false},
      {"the drawing itself slow", 0.4, 0, 0, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TFakeFrames frames;
    for (int i = 0; i < 40; ++i) frames.Frame();
    const size_t before = frames.Budget.Limit();
    ASSERT_GE(before, TFakeFrames::Live);  // the fixture's frames fit, all drawn
    frames.Frame(c.ExtraDrawS, c.BoxS, c.AfterS);
    if (c.Thins)
      EXPECT_LT(frames.Budget.Limit(), before);
    else
      EXPECT_GE(frames.Budget.Limit(), before);
  }
}
