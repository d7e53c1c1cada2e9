#include "core/uTicks.h"

#include <cmath>

uint8_t TicksPerSecond = 100;
uint8_t TickInterval = 10;

TTickPeriod ChooseTickPeriod(uint32_t Resolution) {
  TTickPeriod p{100, 0, 0};
  p.TickInterval = static_cast<uint8_t>(std::nearbyint(1.0 / p.TicksPerSecond * 1000));
  if (Resolution > p.TickInterval) {
    // The tick length is kept in 8 bits; a coarser timer still gets a whole tick, never 0 ms.
    p.TickInterval = static_cast<uint8_t>(Resolution > 255 ? 255 : Resolution);
    p.TicksPerSecond = static_cast<uint8_t>(std::nearbyint(1000.0 / p.TickInterval));
  }
  p.Interval = p.TickInterval;
  return p;
}
