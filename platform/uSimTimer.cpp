#include "platform/uSimTimer.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__SSE__)
#include <pmmintrin.h>
#include <xmmintrin.h>
#endif

namespace {
using TClock = std::chrono::steady_clock;

// The last TickStatsWindow deviations, overwritten in a ring; cheap enough to record on
// every tick.
class TDeviationRing {
 public:
  void Add(double Us) {
    std::lock_guard<std::mutex> hold(FLock);
    FValues[FNext] = Us;
    FNext = (FNext + 1) % FValues.size();
    FCount = std::min(FCount + 1, FValues.size());
  }
  TTickStats Stats() const {
    std::vector<double> values;
    {
      std::lock_guard<std::mutex> hold(FLock);
      values.assign(FValues.begin(), FValues.begin() + static_cast<std::ptrdiff_t>(FCount));
    }
    TTickStats stats;
    stats.Count = values.size();
    if (values.empty()) return stats;
    stats.MedianUs = Percentile(values, 0.5);
    stats.P99Us = Percentile(values, 0.99);
    stats.MaxUs = *std::max_element(values.begin(), values.end());
    return stats;
  }

 private:
  // The value at the rounded position Share · (count − 1) of the sorted values.
  static double Percentile(std::vector<double>& Values, double Share) {
    const size_t rank = static_cast<size_t>(Share * static_cast<double>(Values.size() - 1) + 0.5);
    std::nth_element(Values.begin(), Values.begin() + static_cast<std::ptrdiff_t>(rank), Values.end());
    return Values[rank];
  }

  mutable std::mutex FLock;
  std::array<double, TickStatsWindow> FValues{};
  size_t FNext = 0;
  size_t FCount = 0;
};

std::mutex PriorityLock;
TTickPriority LastPriority;  // guarded by PriorityLock

int NiceOfThisThread() { return getpriority(PRIO_PROCESS, 0); }

// Takes TickNice for the calling thread if the system lets it (the capability, or room
// under RLIMIT_NICE); otherwise whatever the limit allows, or nothing.
TTickPriority RaiseThisThread() {
  const int before = NiceOfThisThread();
  TTickPriority got{before, false, ""};
  rlimit limit{};
  const rlim_t niceLimit = getrlimit(RLIMIT_NICE, &limit) == 0 ? limit.rlim_cur : 0;
  // The capability lets the first try through whatever the limit says.
  for (const int want : {std::min(TickNice, before), AllowedTickNice(before, niceLimit)}) {
    if (want < before && setpriority(PRIO_PROCESS, 0, want) == 0) break;
  }
  got.Nice = NiceOfThisThread();
  got.Raised = got.Nice < before;
  got.Text = got.Raised ? "tick threads at nice " + std::to_string(got.Nice) + " (from " + std::to_string(before) + ")"
                        : "tick threads at nice " + std::to_string(got.Nice) +
                              ": no raise allowed (RLIMIT_NICE " + std::to_string(niceLimit) +
                              ", no CAP_SYS_NICE); the frame budget keeps the window answering";
  return got;
}

void FlushDenormals() {
#if defined(__SSE__)
  // Particle speeds that decay towards zero would otherwise pass through denormals, which
  // are many times slower to compute with.
  _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
  _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);
#endif
}

class TSimTimer {
 public:
  // Returns once the thread has its priority, so the caller can report it.
  TSimTimer(uint32_t PeriodMs, TTimerCallback Callback)
      : FPeriod(std::chrono::milliseconds(PeriodMs)), FCallback(std::move(Callback)) {
    std::promise<TTickPriority> raised;
    std::future<TTickPriority> got = raised.get_future();
    FThread = std::thread([this, &raised] {
      raised.set_value(RaiseThisThread());
      Run();
    });
    Priority = got.get();
  }
  ~TSimTimer() {
    {
      std::lock_guard<std::mutex> hold(FStopLock);
      FStop = true;
    }
    FWake.notify_all();
    FThread.join();
  }
  TTickStats Stats() const { return FDeviations.Stats(); }
  TTickPriority Priority;

 private:
  void Run() {
    FlushDenormals();
    TClock::time_point next = TClock::now() + FPeriod;
    TClock::time_point last{};
    bool first = true;
    while (WaitUntil(next)) {
      const TClock::time_point now = TClock::now();
      if (!first) FDeviations.Add(std::abs(std::chrono::duration<double, std::micro>(now - last - FPeriod).count()));
      first = false;
      last = now;
      FCallback();
      next += FPeriod;
      // After a stall (a long callback, a suspended process) start afresh instead of firing
      // the missed ticks in a burst.
      if (TClock::now() > next + FPeriod) next = TClock::now() + FPeriod;
    }
  }
  // False when the timer is being stopped.
  bool WaitUntil(TClock::time_point When) {
    std::unique_lock<std::mutex> hold(FStopLock);
    return !FWake.wait_until(hold, When, [this] { return FStop; });
  }

  const TClock::duration FPeriod;
  const TTimerCallback FCallback;
  TDeviationRing FDeviations;
  std::mutex FStopLock;
  std::condition_variable FWake;
  bool FStop = false;
  std::thread FThread;
};

std::mutex TimersLock;
// Never destroyed: exit() also runs in processes where the timers' threads do not exist (a
// child forked to show a message box leaves through exit() when the display goes), and
// tearing a timer down there waits forever for its thread.
auto& Timers = *new std::map<uint32_t, std::shared_ptr<TSimTimer>>;
uint32_t LastId = 0;
}  // namespace

uint32_t StartSimTimer(uint32_t PeriodMs, TTimerCallback Callback) {
  if (PeriodMs == 0 || !Callback) return 0;
  std::shared_ptr<TSimTimer> timer;
  try {
    timer = std::make_shared<TSimTimer>(PeriodMs, std::move(Callback));
  } catch (const std::system_error&) {
    return 0;
  }
  {
    std::lock_guard<std::mutex> hold(PriorityLock);
    LastPriority = timer->Priority;
  }
  std::lock_guard<std::mutex> hold(TimersLock);
  if (++LastId == 0) ++LastId;  // 0 means "no timer"
  Timers[LastId] = std::move(timer);
  return LastId;
}

void KillSimTimer(uint32_t Id) {
  std::shared_ptr<TSimTimer> timer;
  {
    std::lock_guard<std::mutex> hold(TimersLock);
    const auto found = Timers.find(Id);
    if (found == Timers.end()) return;
    timer = std::move(found->second);
    Timers.erase(found);
  }
  timer.reset();  // joins the thread outside the table's lock
}

TTickStats GetTickStats(uint32_t Id) {
  std::shared_ptr<TSimTimer> timer;
  {
    std::lock_guard<std::mutex> hold(TimersLock);
    const auto found = Timers.find(Id);
    if (found == Timers.end()) return {};
    timer = found->second;
  }
  return timer->Stats();
}

uint32_t GetTimerResolution() {
  timespec res{};
  if (clock_getres(CLOCK_MONOTONIC, &res) != 0) return 0;
  const int64_t ns = static_cast<int64_t>(res.tv_sec) * 1000000000 + res.tv_nsec;
  const int64_t ms = (ns + 999999) / 1000000;
  return static_cast<uint32_t>(std::max<int64_t>(ms, 1));
}

int AllowedTickNice(int Current, rlim_t NiceLimit) {
  if (NiceLimit == RLIM_INFINITY) return std::min(TickNice, Current);
  const int floor = 20 - static_cast<int>(std::min<rlim_t>(NiceLimit, 40));
  return std::min(Current, std::max(TickNice, floor));
}

TTickPriority GetTickPriority() {
  std::lock_guard<std::mutex> hold(PriorityLock);
  return LastPriority;
}
