// The simulation clock's program-wide values. Written once by the main window before either
// clock starts, read afterwards by the particle system and the settings window.
#pragma once

#include <cstdint>

extern uint8_t TicksPerSecond;  // simulation ticks per second (100 by default)
extern uint8_t TickInterval;    // milliseconds per tick (10 by default)

struct TTickPeriod {
  uint8_t TicksPerSecond;
  uint8_t TickInterval;
  uint32_t Interval;  // the period asked of the periodic timer, in ms
};

// 100 ticks of 10 ms, unless the timer cannot go that fine (Resolution, in ms, 0 when
// unknown): then the tick takes the timer's period and the tick rate follows, rounded with
// halves to even (16 ms gives 62 ticks per second).
TTickPeriod ChooseTickPeriod(uint32_t Resolution);
