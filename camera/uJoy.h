// Joystick state of the camera and the pure arithmetic that turns raw readings into control
// values and speed changes. Nothing here touches a device, so all of it runs in tests.
#pragma once

#include <cstdint>

#include "platform/uJoystick.h"

struct TJoy {
  bool Initialized = false;  // found and opened
  bool Enabled = false;      // switched on by the user
  bool Error = false;        // finding or reading failed; never cleared
  TJoyCaps Caps;
  TJoyInfoEx InfoEx;  // last successful reading
};

constexpr double JoyDeadZone = 0.05;

// Rounded half away from zero to 8 decimals, so a reading does not carry the noise of the
// scaling into the speed targets.
double RoundTo8(double v);
// A lever axis: -0.5..0.5, 0 inside the dead zone, full deflection still +-0.5.
double JoyAxisValue(uint32_t Pos, uint32_t Min, uint32_t Max);
// The throttle: 0..1, the end with the smallest position giving 1.
double JoyThrottleValue(uint32_t Pos, uint32_t Min, uint32_t Max);

// Moves Speed toward the target T by at most Step; a zero target is left alone, so an axis
// that rounds to no target does not brake the camera either.
void JoyApproach(int32_t& Speed, int32_t T, int32_t Step);
// Approach with the target Trunc(TargetFactor * v) and the step |Trunc(StepFactor * v)|.
void JoyApproachScaled(int32_t& Speed, double v, double TargetFactor, double StepFactor);

// The hat's fixed steps: AngH and AngV change by the table for Pov (hundredths of a degree);
// AngV is then held within -89..89. A centred hat changes nothing.
void JoyHatStep(uint32_t Pov, double& AngH, double& AngV);

// Tilt as the mouse and the joystick hold it.
inline double LimitTilt(double AngV) { return AngV > 89 ? 89 : (AngV < -89 ? -89 : AngV); }
