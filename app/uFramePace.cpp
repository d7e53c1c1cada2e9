#include "app/uFramePace.h"

#include <algorithm>
#include <cmath>

namespace {
// Weight of the newest frame in the smoothed costs: quick enough to follow a machine that
// gets busy, slow enough that one stalled frame does not swing k by itself.
constexpr double Smoothing = 0.3;
// Frames with fewer particles than this say too little about their cost.
constexpr size_t MinSample = 1000;
// The particles always get at least this share of the budget, even when the rest of the
// frame alone overruns it.
constexpr double MinParticleShare = 0.25;

double Blend(double Old, double New) { return Old == 0 ? New : Old + Smoothing * (New - Old); }
}  // namespace

uint32_t TFrameBudget::Every(size_t Live) const {
  if (FPerParticle <= 0 || Live == 0) return 1;
  const double room = std::max(FBudget - FFixed, FBudget * MinParticleShare);
  const double need = static_cast<double>(Live) * FPerParticle / room;
  uint32_t k = 1;
  while (k < MaxDrawEvery && need > k) k *= 2;
  return k;
}

void TFrameBudget::FrameDone(double Ms, size_t Drawn) {
  if (Drawn == 0) {
    FFixed = Blend(FFixed, Ms);
    return;
  }
  if (Drawn < MinSample) return;
  FPerParticle = Blend(FPerParticle, std::max(Ms - FFixed, 0.0) / static_cast<double>(Drawn));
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
