#include "platform/uSimTimer.h"

#include <dirent.h>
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
#include <deque>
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

// The priority of the threads that exist when the first timer starts: the lowest. While a
// million particles fly, the tick's threads need both cores; the software renderer's
// threads a step of 10 below them still took a tenth of that (at the lowest the tick kept
// about a tenth more of its rate, and a frame took a fifth longer).
constexpr int OthersNice = 19;

// Lowers every other thread of the process: an unprivileged process can only lower, so the
// timers' threads keep their priority by lowering the rest.
void LowerOtherThreads() {
  const auto self = static_cast<id_t>(syscall(SYS_gettid));
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return;
  while (const dirent* entry = readdir(tasks)) {
    const long tid = std::strtol(entry->d_name, nullptr, 10);
    // Advice only: a thread that cannot be lowered (or has ended) runs on as it was.
    if (tid > 0 && static_cast<id_t>(tid) != self)
      setpriority(PRIO_PROCESS, static_cast<id_t>(tid), OthersNice);
  }
  closedir(tasks);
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
  TSimTimer(uint32_t PeriodMs, TTimerCallback Callback)
      : FPeriod(std::chrono::milliseconds(PeriodMs)), FCallback(std::move(Callback)) {
    FThread = std::thread([this] { Run(); });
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

// Starts the timers' threads from a thread of its own, which keeps the priority the process
// started with while it lowers the rest (a thread inherits its creator's priority, and the
// threads that ask for timers are lowered).
class TTimerStarter {
 public:
  TTimerStarter() : FThread([this] { Run(); }) {}
  ~TTimerStarter() {
    {
      std::lock_guard<std::mutex> hold(FLock);
      FStop = true;
    }
    FWake.notify_all();
    FThread.join();
  }
  // Throws std::system_error when the timer's thread cannot be started.
  std::shared_ptr<TSimTimer> Start(uint32_t PeriodMs, TTimerCallback Callback) {
    std::packaged_task<std::shared_ptr<TSimTimer>()> make(
        [&] { return std::make_shared<TSimTimer>(PeriodMs, std::move(Callback)); });
    std::future<std::shared_ptr<TSimTimer>> made = make.get_future();
    {
      std::lock_guard<std::mutex> hold(FLock);
      FTasks.push_back(std::move(make));
    }
    FWake.notify_all();
    return made.get();
  }

 private:
  void Run() {
    LowerOtherThreads();
    std::unique_lock<std::mutex> hold(FLock);
    for (;;) {
      FWake.wait(hold, [this] { return FStop || !FTasks.empty(); });
      if (FTasks.empty()) return;
      auto task = std::move(FTasks.front());
      FTasks.pop_front();
      hold.unlock();
      task();
      hold.lock();
    }
  }

  std::mutex FLock;
  std::condition_variable FWake;
  std::deque<std::packaged_task<std::shared_ptr<TSimTimer>()>> FTasks;
  bool FStop = false;
  std::thread FThread;  // last: started once the rest is ready
};

std::mutex TimersLock;
std::map<uint32_t, std::shared_ptr<TSimTimer>> Timers;
uint32_t LastId = 0;
}  // namespace

uint32_t StartSimTimer(uint32_t PeriodMs, TTimerCallback Callback) {
  if (PeriodMs == 0 || !Callback) return 0;
  std::shared_ptr<TSimTimer> timer;
  try {
    static TTimerStarter starter;
    timer = starter.Start(PeriodMs, std::move(Callback));
  } catch (const std::system_error&) {
    return 0;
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
