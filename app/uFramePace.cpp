#include "app/uFramePace.h"

#include <algorithm>
#include <cmath>

namespace {
// Weight of the newest frame in the smoothed costs: quick enough to follow a machine that
// gets busy, slow enough that one stalled frame does not swing k by itself.
constexpr double Smoothing = 0.3;
// Frames with fewer particles than this say too little about their cost.
constexpr size_t MinSample = 1000;
// Particles drawn in the first frame that has any, before their cost is known.
constexpr size_t FirstSample = 20000;
// The particles always get at least this share of the budget, even when the rest of the
// frame alone overruns it.
constexpr double MinParticleShare = 0.25;

double Blend(double Old, double New) { return Old == 0 ? New : Old + Smoothing * (New - Old); }
}  // namespace

size_t TFrameBudget::Limit() const {
  // Until a particle's cost is known, a first sample small enough for any renderer: a
  // million drawn unmeasured took a software renderer over a second.
  if (FPerParticle <= 0) return FirstSample;
  const double room = std::max(FBudget - FFixed, FBudget * MinParticleShare);
  return static_cast<size_t>(std::max(room / FPerParticle, 1.0));
}

void TFrameBudget::FrameDone(double Ms, size_t Drawn) {
  if (Drawn == 0) {
    FFixed = Blend(FFixed, Ms);
    return;
  }
  if (Drawn >= MinSample) {
    FPerParticle = Blend(FPerParticle, std::max(Ms - FFixed, 0.0) / static_cast<double>(Drawn));
  } else if (Ms < FBudget) {
    // Too few drawn to measure: a frame that fits lowers the estimate, so that k comes down
    // to where it can be measured again.
    FPerParticle *= 1 - Smoothing;
  }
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
