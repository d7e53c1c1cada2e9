#include "app/uFramePace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {
// Weight of the newest frame in the smoothed costs: quick enough to follow a machine that
// gets busy, slow enough that one stalled frame does not swing k by itself.
constexpr double Smoothing = 0.3;
// Frames with fewer particles than this say too little about their cost.
constexpr size_t MinSample = 1000;
// Particles drawn in the first frame that has any, before their cost is known; also the
// least the limit may reach to, whatever the last frame drew.
constexpr size_t FirstSample = 20000;
// The particles always get at least this share of the budget, even when the rest of the
// frame alone overruns it.
constexpr double MinParticleShare = 0.25;
// A frame longer than this many budgets counts as this long: a stall of seconds says no
// more about the next frame than one of a second.
constexpr double MaxFrames = 20;
// The per-particle cost stays above a nanosecond (no renderer draws faster), which keeps the
// limit a count; and below what lets the particles' share buy MinSample of them, so that a
// thinned picture can always be timed again.
constexpr double MinPerParticleMs = 1e-6;
double MaxPerParticleMs(double BudgetMs) { return BudgetMs * MinParticleShare / MinSample; }

double Blend(double Old, double New) { return Old == 0 ? New : Old + Smoothing * (New - Old); }

// Twice N, or SIZE_MAX where that does not fit.
size_t Twice(size_t N) { return N > SIZE_MAX / 2 ? SIZE_MAX : 2 * N; }
}  // namespace

size_t TFrameBudget::Limit() const {
  // Until a particle's cost is known, a first sample small enough for any renderer: a
  // million drawn unmeasured took a software renderer over a second.
  size_t afford = FirstSample;
  if (FPerParticle > 0) {
    const double room = std::max(FBudget - FFixed, FBudget * MinParticleShare);
    // Within bounds by the estimates' own: below FBudget / MinPerParticleMs.
    afford = static_cast<size_t>(room / FPerParticle);
  }
  size_t limit = std::min(afford, std::max(FirstSample, Twice(FLastDrawn)));
  if (FLastFitted) limit = std::max(limit, FLastDrawn);
  return std::max<size_t>(limit, 1);
}

void TFrameBudget::FrameDone(double Ms, size_t Drawn) {
  Ms = Ms > 0 ? std::min(Ms, MaxFrames * FBudget) : 0;
  FLastDrawn = Drawn;
  FLastFitted = Ms <= FBudget;
  if (Drawn < MinSample) {
    // The particles' share of such a frame is too small to time: it is the fixed part's.
    const double particles = FPerParticle * static_cast<double>(Drawn);
    FFixed = Blend(FFixed, std::max(Ms - particles, 0.0));
    // A frame that fits lowers the per-particle estimate, so that the limit rises until
    // every particle is drawn or enough of them to be timed.
    if (Drawn > 0 && FLastFitted && FPerParticle > 0)
      FPerParticle = std::max(FPerParticle * (1 - Smoothing), MinPerParticleMs);
    return;
  }
  // A frame with particles costs at least its fixed part: one that costs less shows the
  // fixed part measured too high (in frames slowed by something else), and lowers it.
  FFixed = std::min(FFixed, Ms);
  const double each = (Ms - FFixed) / static_cast<double>(Drawn);
  FPerParticle = Blend(FPerParticle, std::clamp(each, MinPerParticleMs, MaxPerParticleMs(FBudget)));
}

void TRateMeter::Add(double Seconds, int64_t Total) {
  FReadings.push_back({Seconds, Total});
  // Keep one reading at least a second older than the latest, and nothing older than that.
  while (FReadings.size() > 2 && Seconds - FReadings[1].Seconds >= 1) FReadings.pop_front();
}

double TRateMeter::PerSecond() const {
  if (FReadings.size() < 2) return 0;
  const TReading& first = FReadings.front();
  const TReading& last = FReadings.back();
  if (last.Seconds <= first.Seconds) return 0;
  return static_cast<double>(last.Total - first.Total) / (last.Seconds - first.Seconds);
}

std::string ReadOutText(const TReadOut& R) {
  std::string text = std::to_string(std::lround(R.FramesPerSecond)) + " fps  " +
                     std::to_string(std::lround(R.TicksPerSecond)) + " ticks/s  " + std::to_string(R.Live) +
                     " particles";
  if (R.Every > 1) text += "  1 in " + std::to_string(R.Every) + " drawn";
  if (R.Paused) text += "  Paused";
  return text;
}
