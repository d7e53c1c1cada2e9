#include <gtest/gtest.h>

#include "app/uFramePace.h"

TEST(FrameBudget, ThinsInPowersOfTwoUntilTheFrameFitsAndBackToOne) {
  TFrameBudget budget(50);
  budget.FrameDone(30, 0);  // the empty room
  // Before a particle's cost is known, a first sample of at most 20,000.
  EXPECT_EQ(budget.Every(20000), 1u);
  EXPECT_EQ(budget.Every(1000000), 64u);
  budget.FrameDone(630, 1000000);  // 0.6 us a particle
  EXPECT_NEAR(budget.PerParticleMs(), 0.0006, 1e-12);
  struct TCase {
    size_t Live;
    uint32_t Every;
  };
  // 20 ms are left for particles: 33,333 fit at 0.6 us.
  for (const TCase c : {TCase{0, 1}, {30000, 1}, {33333, 1}, {40000, 2}, {100000, 4}, {1000000, 32}})
    EXPECT_EQ(budget.Every(c.Live), c.Every) << c.Live;
  // A frame that drew too few to measure and overran changes nothing; fitting ones let k
  // come down step by step until frames can be measured again.
  budget.FrameDone(500, 10);
  EXPECT_EQ(budget.Every(1000000), 32u);
  uint32_t k = 32;
  for (int i = 0; i < 20 && k == 32; ++i) {
    budget.FrameDone(35, 10);
    k = budget.Every(1000000);
  }
  EXPECT_EQ(k, 16u);
}

TEST(FrameBudget, BusyFramesThinMoreAndQuietOnesLess) {
  TFrameBudget budget(50);
  budget.FrameDone(80, 0);  // the room alone overruns the budget: a quarter is kept for particles
  budget.FrameDone(80 + 600, 1000000);
  EXPECT_EQ(budget.Every(1000000), 64u);  // 600 ms / 12.5 ms = 48
  EXPECT_EQ(budget.Every(size_t{1} << 40), MaxDrawEvery);
  for (int i = 0; i < 30; ++i) budget.FrameDone(30, 0);  // the machine got quiet
  for (int i = 0; i < 30; ++i) budget.FrameDone(30 + 10, 100000);  // 0.1 us a particle
  EXPECT_EQ(budget.Every(100000), 1u);
  EXPECT_EQ(budget.Every(1000000), 8u);  // 100 ms / 20 ms = 5
}

TEST(RateMeter, CountsOverTheLastSecond) {
  TRateMeter none;
  EXPECT_EQ(none.PerSecond(), 0);
  none.Add(5, 100);
  EXPECT_EQ(none.PerSecond(), 0) << "one reading is no rate";

  TRateMeter fast;  // 40 a second for 3 s, then 10 a second for 2 s
  int64_t total = 0;
  double t = 0;
  for (; t < 3; t += 0.025) fast.Add(t, ++total);
  EXPECT_NEAR(fast.PerSecond(), 40, 1.5);
  for (double end = t + 2; t < end; t += 0.1) fast.Add(t, ++total);
  EXPECT_NEAR(fast.PerSecond(), 10, 0.5) << "the earlier rate is forgotten after a second";

  TRateMeter slow;  // frames of 1.5 s: the span is that of the last frame
  for (int i = 0; i < 5; ++i) slow.Add(1.5 * i, i);
  EXPECT_NEAR(slow.PerSecond(), 1 / 1.5, 1e-9);
}

TEST(ReadOut, SaysOnlyWhatApplies) {
  struct TCase {
    TReadOut R;
    const char* Text;
  };
  const TCase cases[] = {
      {{24.6, 99.5, 0, 1, false}, "25 fps  100 ticks/s  0 particles"},
      {{4, 97, 1000000, 8, false}, "4 fps  97 ticks/s  1000000 particles  1 in 8 drawn"},
      {{25, 0, 1234, 1, true}, "25 fps  0 ticks/s  1234 particles  Paused"},
  };
  for (const TCase& c : cases) EXPECT_EQ(ReadOutText(c.R), c.Text);
}
