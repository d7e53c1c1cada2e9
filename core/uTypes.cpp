/*
 * Distances, heading and pitch between points, and a seedable xoshiro256** generator from whose
 * uniform draws RandomRange and RandomUnitVector are made.
 */
#include "core/uTypes.h"

#include <chrono>
#include <cmath>
#include <numbers>

double Dist2D(double X1, double Y1, double X2, double Y2) {
  const double dx = X1 - X2, dy = Y1 - Y2;
  return std::sqrt(dx * dx + dy * dy);
}

double Dist3D(double X1, double Y1, double Z1, double X2, double Y2, double Z2) {
  const double dx = X1 - X2, dy = Y1 - Y2, dz = Z1 - Z2;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double Heading(double X1, double Y1, double X2, double Y2) {
  constexpr double pi = std::numbers::pi;
  const double dx = std::fabs(X1 - X2), dy = std::fabs(Y1 - Y2);
  double r;
  if (X1 > X2)
    r = Y1 <= Y2 ? 1.5 * pi + std::atan(dy / dx) : 1.5 * pi - std::atan(dy / dx);
  else if (dx != 0)
    r = Y1 <= Y2 ? pi / 2 - std::atan(dy / dx) : pi / 2 + std::atan(dy / dx);
  else
    r = Y1 <= Y2 ? 0 : pi;
  // DegFactor is a hair larger than pi/180, so 2*pi / DegFactor stays just under 360.
  return r / DegFactor;
}

void HeadingPitch(double& H, double& P, double X1, double Y1, double Z1, double X2, double Y2,
                  double Z2) {
  H = Heading(X1, Y1, X2, Y2);
  const double D = Dist2D(X1, Y1, X2, Y2);
  P = D > 0 ? std::atan((Z2 - Z1) / D) / DegFactor : 0;
}

namespace {
// xoshiro256**: small, fast, 256 bits of state.
uint64_t State[4] = {0x9E3779B97F4A7C15ull, 0xBF58476D1CE4E5B9ull, 0x94D049BB133111EBull, 1};

// Called only with k of 7 or 45, so neither shift is by 64.
uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

uint64_t NextBits() {
  // The output comes from State[1] before this call updates it.
  const uint64_t result = Rotl(State[1] * 5, 7) * 9;
  const uint64_t t = State[1] << 17;
  State[2] ^= State[0];
  State[3] ^= State[1];
  State[1] ^= State[2];
  State[0] ^= State[3];
  State[2] ^= t;
  State[3] = Rotl(State[3], 45);
  return result;
}
}  // namespace

void RandomSeed(uint64_t Seed) {
  // splitmix64 spreads one seed over the whole state.
  for (uint64_t& s : State) {
    // Seed advances per state word, so the four words differ even for Seed 0.
    uint64_t z = (Seed += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    s = z ^ (z >> 31);
  }
}

void RandomSeedFromClock() {
  RandomSeed(static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
}

// The top 53 bits scaled by 2^-53: at most (2^53 - 1) / 2^53, never 1.
double RandomUniform() { return static_cast<double>(NextBits() >> 11) * 0x1.0p-53; }

double RandomRange(double Lo, double Hi) { return RangeAt(RandomUniform(), Lo, Hi); }

TVertex RandomUnitVector() {
  // Drawn into its own variable first because argument evaluation order is unspecified, so U1 is
  // always the earlier draw, as callers of UnitVectorAt expect.
  const double u1 = RandomUniform();
  return UnitVectorAt(u1, RandomUniform());
}

double RangeAt(double U, double Lo, double Hi) { return Lo + U * (Hi - Lo); }

TVertex UnitVectorAt(double U1, double U2) {
  // A uniform Z and a uniform angle give a direction uniform over the sphere; Z below 1 keeps 1 -
  // Z*Z non-negative.
  const double Z = RangeAt(U1, -1, 1);
  const double R = std::sqrt(1 - Z * Z);
  const double theta = RangeAt(U2, -std::numbers::pi, std::numbers::pi);
  return {std::cos(theta) * R, std::sin(theta) * R, Z};
}
