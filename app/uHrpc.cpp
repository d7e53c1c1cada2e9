#include "app/uHrpc.h"

#include <SDL.h>

#include <cstdint>

bool HrpcAvailable = false;
double FrameTime = 0;

namespace {
uint64_t Frequency = 0;
uint64_t StartCount = 0;
}  // namespace

void HrpcInit() {
  Frequency = SDL_GetPerformanceFrequency();
  HrpcAvailable = Frequency != 0;
}

void HrpcStart() {
  if (HrpcAvailable) StartCount = SDL_GetPerformanceCounter();
}

void HrpcStop() {
  if (!HrpcAvailable) return;
  const uint64_t stop = SDL_GetPerformanceCounter();
  // Difference and product in 64-bit integers, the division in floating point.
  FrameTime = static_cast<double>((stop - StartCount) * 1000) / static_cast<double>(Frequency);
}
