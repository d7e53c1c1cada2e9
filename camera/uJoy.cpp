/*
 * Turns raw joystick readings into control values and speed changes. Each position becomes a
 * fraction of the device range. A dead zone is cut out, the remainder is stretched back to full
 * deflection, and the result is rounded to 8 decimals. Speeds then move toward targets by bounded
 * steps, and hat directions add fixed angle increments.
 */
#include "camera/uJoy.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/Support.h"

namespace {
// After the dead zone the largest deflection is 0.45, and 0.45 times this gives 0.5 again. The
// throttle's 0.95 is restored to 1 the same way.
constexpr double AxisScale = 1.11111111111111;      // 0.45 of travel back to 0.5
constexpr double ThrottleScale = 1.05263157894737;  // 0.95 of travel back to 1
constexpr double HatStraight = 0.3;
constexpr double HatDiagonal = 0.213;

double Fraction(uint32_t Pos, uint32_t Min, uint32_t Max) {
  if (Max <= Min) return 0.5;  // a degenerate range reads as centred
  return (static_cast<double>(Pos) - Min) / (static_cast<double>(Max) - Min);
}
}  // namespace

double RoundTo8(double v) {
  const double scaled = std::round(v * 1e8);  // std::round rounds halves away from zero
  return scaled / 1e8;
}

double JoyAxisValue(uint32_t Pos, uint32_t Min, uint32_t Max) {
  // Example with range 0..1000: Pos 1000 gives 0.5, less the dead zone 0.45, scaled to 0.5. Pos
  // 520 gives 0.02, inside the dead zone, so 0.
  double v = Fraction(Pos, Min, Max) - 0.5;
  if (v > -JoyDeadZone && v < JoyDeadZone)
    v = 0;
  else if (v >= JoyDeadZone)
    v -= JoyDeadZone;
  else
    v += JoyDeadZone;
  return RoundTo8(v * AxisScale);
}

double JoyThrottleValue(uint32_t Pos, uint32_t Min, uint32_t Max) {
  // Inverted, so Pos equal to Min gives 1. A fraction of exactly 0 fails both tests and stays 0.
  double v = 1 - Fraction(Pos, Min, Max);
  if (v > 0 && v < JoyDeadZone)
    v = 0;
  else if (v >= JoyDeadZone)
    v -= JoyDeadZone;
  return RoundTo8(v * ThrottleScale);
}

void JoyApproach(int32_t& Speed, int32_t T, int32_t Step) {
  if (T == 0) return;
  // Example: Speed 3, T 10, Step 4 gives 7; the next call gives 10 and no further. A Step of 0
  // leaves Speed unchanged.
  if (T > Speed)
    Speed = std::min(Speed + Step, T);
  else if (T < Speed)
    Speed = std::max(Speed - Step, T);
}

void JoyApproachScaled(int32_t& Speed, double v, double TargetFactor, double StepFactor) {
  const auto target = static_cast<int32_t>(TruncInt(TargetFactor * v));
  const auto step = static_cast<int32_t>(std::llabs(TruncInt(StepFactor * v)));
  JoyApproach(Speed, target, step);
}

void JoyHatStep(uint32_t Pov, double& AngH, double& AngV) {
  if (Pov == JOY_POVCENTERED) return;
  double dH = 0, dV = 0;
  switch (Pov) {
    case 0: dV = HatStraight; break;
    case 4500: dV = HatDiagonal; dH = HatDiagonal; break;
    case 9000: dH = HatStraight; break;
    case 13500: dH = HatDiagonal; dV = -HatDiagonal; break;
    case 18000: dV = -HatStraight; break;
    case 22500: dV = -HatDiagonal; dH = -HatDiagonal; break;
    case 27000: dH = -HatStraight; break;
    case 31500: dH = -HatDiagonal; dV = HatDiagonal; break;
    default: break;
  }
  // Pov values outside the table add nothing, but tilt is still clamped below.
  if (dV != 0) AngV += dV;
  if (dH != 0) AngH = NormalizeAngle360(AngH + dH);
  AngV = LimitTilt(AngV);
}
