// The periodic simulation timer: a thread of its own that calls back every period on an
// absolute schedule (it does not drift with the callback's run time), with denormal floats
// flushed to zero on that thread. Killing a timer waits for a running callback to finish,
// so whatever the callback uses may be freed as soon as Kill returns.
//
// A timer's thread asks for a raised priority (a lower nice value) where the system allows
// it, and the threads its callbacks start inherit it; every other thread keeps the priority
// it has, so whatever handles input is never put behind anything. No real-time class: a
// tick of a million flying particles takes more than its period on every core, and a
// real-time thread would then leave the window nothing.
#pragma once

#include <sys/resource.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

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

// The nice value a timer's thread asks for: enough to come before the renderer and other
// busy programs of the session, not so much that the window starves while a tick runs long.
constexpr int TickNice = -5;
// The nice value an unprivileged thread at Current may take on its way to TickNice, given
// the soft RLIMIT_NICE NiceLimit (the system lets nice go down to 20 - NiceLimit); Current
// when that allows no raise. Never above Current.
int AllowedTickNice(int Current, rlim_t NiceLimit);

// What the last started timer's thread got, for the log: its nice value and a line saying
// how it came by it. Nice is 0 and the line empty before any timer has started.
struct TTickPriority {
  int Nice = 0;
  bool Raised = false;  // below the nice value the process started its timers from
  std::string Text;
};
TTickPriority GetTickPriority();
