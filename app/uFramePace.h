// The frame's pace: the budget that decides how thinly the particles are drawn, the rates
// the read-out shows, and the read-out's line beside the frame time. Plain values in and
// out, so all of it runs in tests without a window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

// A frame, swap included, should take no longer than this; a software renderer's empty
// room takes 26-32 ms alone, so this leaves the particles about as much again.
constexpr double FrameBudgetMs = 50;

// How many particles the next frame can afford, from what the frames cost: a frame is its
// fixed part (room, text, swap) plus a cost per particle drawn, both measured. The drawing
// thins to that in powers of two (a thinner picture is a subset of the one before and does
// not flicker). The budget cannot wedge: both estimates stay within bounds, frames with too
// few particles to time measure the fixed part, a frame that fitted is never followed by a
// lower limit, and frames that fit raise the limit until all is drawn or the particles can
// be timed again. It never reaches past twice what it last drew (or a first sample), so a
// stale estimate costs at most one slow frame.
class TFrameBudget {
 public:
  explicit TFrameBudget(double BudgetMs = FrameBudgetMs) : FBudget(BudgetMs) {}
  // Particles the next frame may draw: at least 1, and a count far from any overflow.
  size_t Limit() const;
  // The frame that drew Drawn particles took Ms.
  void FrameDone(double Ms, size_t Drawn);

  double FixedMs() const { return FFixed; }
  double PerParticleMs() const { return FPerParticle; }

 private:
  double FBudget;
  double FFixed = 0;        // smoothed cost of a frame without its particles, at most MaxFrames budgets
  double FPerParticle = 0;  // smoothed cost of one particle beyond that; 0 until measured, then bounded
  size_t FLastDrawn = 0;    // particles drawn by the last frame
  bool FLastFitted = false;  // whether the last frame kept within the budget
};

// Events per second over the last second, from a running total read at every frame (frames
// drawn, ticks run). Times in seconds on any steady clock.
class TRateMeter {
 public:
  void Add(double Seconds, int64_t Total);
  // Over the last second: from the newest reading at least a second older than the latest
  // (the oldest, during the first second); 0 before two readings.
  double PerSecond() const;

 private:
  struct TReading {
    double Seconds;
    int64_t Total;
  };
  std::deque<TReading> FReadings;
};

struct TReadOut {
  double FramesPerSecond = 0;
  double TicksPerSecond = 0;
  size_t Live = 0;       // live particles
  uint32_t Every = 1;    // 1 in Every drawn
  bool Paused = false;
};
// "25 fps  100 ticks/s  1000000 particles  1 in 8 drawn  Paused", the last two only when
// they apply.
std::string ReadOutText(const TReadOut& R);
