// When each frame of a recording is taken. A recording never looks at the wall clock: frame k
// shows the room after exactly round(k * 100 / Fps) simulation ticks and with the camera moved
// round(k * 40 / Fps) times, so the same command gives the same frames on any machine.
#pragma once

#include <cstdint>

// The simulation's ticks a second and the camera's moves a second (one per 25 ms frame of the
// window, which its speeds are counted in).
constexpr int RecordTicksPerSecond = 100;
constexpr int CameraStepsPerSecond = 40;

// Steps of a clock running StepsPerSecond that come before frame Frame at Fps frames a second:
// round(Frame * StepsPerSecond / Fps), a half rounded up, in exact integer arithmetic.
// Frame >= 0, Fps > 0.
int64_t StepsBeforeFrame(int64_t Frame, int Fps, int StepsPerSecond);
// Simulation ticks and camera moves before frame Frame.
inline int64_t TicksBeforeFrame(int64_t Frame, int Fps) { return StepsBeforeFrame(Frame, Fps, RecordTicksPerSecond); }
inline int64_t CameraStepsBeforeFrame(int64_t Frame, int Fps) {
  return StepsBeforeFrame(Frame, Fps, CameraStepsPerSecond);
}
// Frames of a clip Seconds long at Fps: round(Seconds * Fps), at least 1.
int64_t FrameCount(double Seconds, int Fps);
