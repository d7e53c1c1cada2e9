// The periodic simulation timer: a thread of its own that calls back every period on an
// absolute schedule (it does not drift with the callback's run time), with denormal floats
// flushed to zero on that thread. Killing a timer waits for a running callback to finish,
// so whatever the callback uses may be freed as soon as Kill returns.
//
// The callbacks come first: the first timer of the process lowers the priority of every
// thread that exists when it starts (the user interface, and the threads its graphics
// library started, which a software renderer keeps busy on every core), so that a tick is
// late only when the machine has no core to spare. Threads those start later inherit the
// lower priority; timers, and the threads their callbacks start, keep the process's own.
// Start the simulation timer once the windows exist.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

using TTimerCallback = std::function<void()>;

// Starts a timer calling Callback every PeriodMs milliseconds, the first time one period
// from now. Returns its id, or 0 when it cannot be started (period 0, no callback, no thread).
uint32_t StartSimTimer(uint32_t PeriodMs, TTimerCallback Callback);
// Stops timer Id and returns after its callback, if one is running, has returned. Unknown
// ids and 0 are ignored. Must not be called from the timer's own callback.
void KillSimTimer(uint32_t Id);

// The finest period the platform's clock offers, in whole milliseconds (at least 1), or 0
// when it cannot be read.
uint32_t GetTimerResolution();

// How far the periods between callbacks strayed from the asked period, over the last
// TickStatsWindow periods: absolute deviations in microseconds.
constexpr size_t TickStatsWindow = 1024;
struct TTickStats {
  size_t Count = 0;  // periods measured (at most TickStatsWindow)
  double MedianUs = 0;
  double P99Us = 0;
  double MaxUs = 0;
};
// Statistics of timer Id; all zero for an unknown id or before the second callback.
TTickStats GetTickStats(uint32_t Id);
