#include <gtest/gtest.h>

#include "app/uFramePace.h"

TEST(FrameBudget, LimitFollowsTheMeasuredCostAndNeverSticks) {
  TFrameBudget budget(50);
  budget.FrameDone(30, 0);  // the empty room
  EXPECT_EQ(budget.Limit(), 20000u) << "before a particle's cost is known: a small first sample";
  budget.FrameDone(630, 1000000);  // 0.6 us a particle
  EXPECT_NEAR(budget.PerParticleMs(), 0.0006, 1e-12);
  EXPECT_EQ(budget.Limit(), 33333u) << "20 ms are left for particles";
  // A frame that drew too few to measure and overran changes nothing; fitting ones raise the
  // limit step by step until frames can be measured again.
  budget.FrameDone(500, 10);
  EXPECT_EQ(budget.Limit(), 33333u);
  budget.FrameDone(35, 10);
  EXPECT_GT(budget.Limit(), 33333u * 1.4);
}

TEST(FrameBudget, BusyFramesThinMoreAndQuietOnesLess) {
  TFrameBudget budget(50);
  budget.FrameDone(80, 0);  // the room alone overruns the budget: a quarter is kept for particles
  budget.FrameDone(80 + 600, 1000000);
  EXPECT_EQ(budget.Limit(), 20833u);  // 12.5 ms at 0.6 us
  for (int i = 0; i < 30; ++i) budget.FrameDone(30, 0);  // the machine got quiet
  for (int i = 0; i < 30; ++i) budget.FrameDone(30 + 10, 100000);  // 0.1 us a particle
  EXPECT_NEAR(static_cast<double>(budget.Limit()), 200000, 100);  // 20 ms at 0.1 us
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
