/*
 * Turns frame numbers into whole simulation ticks and camera moves, and clip lengths into frames.
 */
#include "app/uFrameSchedule.h"

#include <algorithm>
#include <cmath>

int64_t StepsBeforeFrame(int64_t Frame, int Fps, int StepsPerSecond) {
  return (2 * Frame * StepsPerSecond + Fps) / (2 * static_cast<int64_t>(Fps));
}

int64_t FrameCount(double Seconds, int Fps) {
  return std::max<int64_t>(1, std::llround(Seconds * Fps));
}
