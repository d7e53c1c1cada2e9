// A flag that two threads toggle (the camera switch: the C key on the user-interface thread,
// joystick button 2 on the simulation tick) must flip in one atomic step, or two toggles
// could cancel into one. std::atomic<bool> has no fetch_xor, so a compare-exchange loop.
#pragma once

#include <atomic>

inline void ToggleAtomic(std::atomic<bool>& Flag) {
  bool old = Flag.load();
  while (!Flag.compare_exchange_weak(old, !old)) {
  }
}
