#include <gtest/gtest.h>

#include "app/uFramePace.h"

#include <algorithm>
#include <vector>

#include "physics/cPartics.h"

namespace {
// A renderer whose frames take Fixed ms plus PerParticle ms for each particle drawn, for
// Frames frames, while Live particles are stored.
struct TPhase {
  int Frames;
  double Fixed, PerParticle;
  size_t Live;
};

// The thinning the particle manager applies to a limit: every k-th particle, k the smallest
// power of two (at most MaxDrawEvery) that leaves at most Limit of them.
uint32_t Every(size_t Live, size_t Limit) {
  uint32_t k = 1;
  while (k < MaxDrawEvery && (Live + k - 1) / k > Limit) k *= 2;
  return k;
}

// The least thinning whose frames fit the budget (the most the manager thins when none does).
uint32_t Fitting(const TPhase& P, double Budget) {
  if (P.Live == 0 || P.PerParticle == 0) return 1;
  if (P.Fixed >= Budget) return MaxDrawEvery;
  return Every(P.Live, static_cast<size_t>((Budget - P.Fixed) / P.PerParticle));
}
}  // namespace

// Frame-time sequences run through the budget in a loop with the thinning, as the program
// runs them. Whatever came before, the limit stays a count, never drops below what a frame
// just showed to fit, never reaches far past what it has timed, and a few frames into each
// spell it thins exactly as far as needed: back to drawing everything as soon as everything
// fits.
TEST(FrameBudget, SettlesOnWhatFitsWhateverCameBefore) {
  constexpr double budgetMs = 50;
  constexpr int settle = 30;  // frames a spell may take before its thinning must be right
  const TPhase emptyRoom{10, 30, 0, 0}, quietMillion{80, 30, 0.0006, 1000000};
  struct TCase {
    const char* What;
    std::vector<TPhase> Phases;
  };
  const TCase cases[] = {
      {"a quiet machine", {emptyRoom, quietMillion}},
      {"a busy spell, then quiet again", {emptyRoom, quietMillion, {80, 36, 0.003, 1000000}, quietMillion}},
      // Slow empty frames, then cheap ones with every particle of a small fountain drawn: the
      // fixed part must not stay at what the empty frames cost.
      {"slow empty frames, then cheap frames of 1,245",
       {{10, 25, 0, 0}, {30, 25, 0.0006, 1245}, {50, 60, 0, 0}, {400, 25, 0.0006, 1245}}},
      {"a fountain through a busy spell",
       {emptyRoom, {40, 30, 0.0006, 12000}, {200, 45, 0.004, 12000}, {100, 30, 0.0006, 12000}}},
      {"one stalled frame", {emptyRoom, quietMillion, {1, 3000, 0.0006, 1000000}, quietMillion}},
      {"the room alone over budget", {{10, 80, 0, 0}, {80, 80, 0.0006, 1000000}, quietMillion}},
      {"frames that take no time", {emptyRoom, {40, 0, 0, 1000000}}},
      // The room alone three budgets long for a while: the thinned fountain drawn then is too
      // small to time, and the whole of it must come back once the load has gone.
      {"a small fountain through heavy load", {emptyRoom, {40, 30, 0.0006, 1245}, {300, 150, 0.01, 1245}, {100, 30, 0.0006, 1245}}},
      {"a burst after a small effect",
       {emptyRoom, {100, 30, 0.0006, 500}, {80, 30, 0.0006, 1000000}, {80, 30, 0.0006, 5000}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TFrameBudget budget(budgetMs);
    size_t fitted = 0;  // particles the last frame drew, if it fitted
    for (size_t p = 0; p < c.Phases.size(); ++p) {
      const TPhase& phase = c.Phases[p];
      for (int frame = 0; frame < phase.Frames; ++frame) {
        const size_t limit = budget.Limit();
        ASSERT_GE(limit, 1u) << "phase " << p << " frame " << frame;
        ASSERT_GE(limit, fitted) << "phase " << p << " frame " << frame << ": below what just fitted";
        ASSERT_LT(limit, size_t{1} << 40) << "phase " << p << " frame " << frame << ": a wrapped count";
        const uint32_t k = Every(phase.Live, limit);
        // Settled, never thinner than what fits; and where the rest of the frame leaves the
        // particles a fair share (a quarter of the budget), just as thin as that.
        if (frame >= settle && phase.Fixed <= budgetMs * 3 / 4) {
          ASSERT_EQ(k, Fitting(phase, budgetMs)) << "phase " << p << " frame " << frame << " limit " << limit;
        } else if (frame >= settle) {
          ASSERT_LE(k, Fitting(phase, budgetMs)) << "phase " << p << " frame " << frame << " limit " << limit;
        }
        const size_t drawn = (phase.Live + k - 1) / k;
        const double ms = phase.Fixed + phase.PerParticle * static_cast<double>(drawn);
        // Only where the renderer's cost per particle just changed may the particles take more
        // than twice the budget: the budget never draws far beyond what it has timed.
        const bool changed = frame == 0 && p > 0 && c.Phases[p - 1].PerParticle != phase.PerParticle;
        if (!changed) {
          ASSERT_LE(ms - phase.Fixed, 2 * budgetMs) << "phase " << p << " frame " << frame;
        }
        budget.FrameDone(ms, drawn);
        fitted = ms <= budgetMs ? drawn : 0;
      }
    }
  }
}

TEST(FrameBudget, LimitFollowsTheMeasuredCost) {
  TFrameBudget budget(50);
  budget.FrameDone(30, 0);  // the empty room
  EXPECT_EQ(budget.Limit(), 20000u) << "before a particle's cost is known: a small first sample";
  budget.FrameDone(630, 1000000);  // 0.6 us a particle
  EXPECT_NEAR(budget.PerParticleMs(), 0.0006, 1e-12);
  EXPECT_EQ(budget.Limit(), 33333u) << "20 ms are left for particles";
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
