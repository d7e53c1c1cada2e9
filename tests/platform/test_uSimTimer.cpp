#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/uSimTimer.h"

using namespace std::chrono_literals;

TEST(SimTimer, RefusesWhatCannotRun) {
  EXPECT_EQ(StartSimTimer(0, [] {}), 0u);
  EXPECT_EQ(StartSimTimer(10, nullptr), 0u);
  KillSimTimer(0);       // no timer: nothing happens
  KillSimTimer(999999);  // unknown id: nothing happens
  EXPECT_EQ(GetTickStats(999999).Count, 0u);
}

TEST(SimTimer, CallsBackPeriodicallyAndNeverAfterKill) {
  std::atomic<int> calls{0};
  const uint32_t id = StartSimTimer(5, [&] { ++calls; });
  ASSERT_NE(id, 0u);
  std::this_thread::sleep_for(300ms);
  KillSimTimer(id);
  const int atKill = calls;
  // 60 periods fit; a loaded machine may lose some, but a timer that fires once or not at
  // all, or runs unpaced, fails.
  EXPECT_GE(atKill, 20);
  EXPECT_LE(atKill, 62);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(calls, atKill);

  EXPECT_EQ(GetTickStats(id).Count, 0u) << "a killed timer keeps no statistics";
}

TEST(SimTimer, KillWaitsForRunningCallback) {
  std::atomic<bool> started{false}, finished{false};
  const uint32_t id = StartSimTimer(1, [&] {
    if (started.exchange(true)) return;
    std::this_thread::sleep_for(50ms);
    finished = true;
  });
  ASSERT_NE(id, 0u);
  while (!started) std::this_thread::sleep_for(1ms);
  KillSimTimer(id);
  EXPECT_TRUE(finished);
}

TEST(SimTimer, ScheduleDoesNotDriftWithCallbackTime) {
  // Each callback takes 8 of its 10 ms. On an absolute schedule about 100 calls fit in a
  // second; timing each period from the callback's end would give about 55.
  std::atomic<int> calls{0};
  const uint32_t id = StartSimTimer(10, [&] {
    std::this_thread::sleep_for(8ms);
    ++calls;
  });
  ASSERT_NE(id, 0u);
  std::this_thread::sleep_for(1000ms);
  const TTickStats stats = GetTickStats(id);
  KillSimTimer(id);
  EXPECT_GE(calls, 75);
  EXPECT_GT(stats.Count, 50u);
  EXPECT_GE(stats.MedianUs, 0.0);
  EXPECT_GE(stats.P99Us, stats.MedianUs);
  EXPECT_GE(stats.MaxUs, stats.P99Us);
}

TEST(SimTimer, FlushesDenormalsOnItsThread) {
  std::atomic<int> result{-1};
  const uint32_t id = StartSimTimer(1, [&] {
    volatile float tiny = 1e-38f;  // the smallest normal float is about 1.18e-38
    volatile float product = tiny * 0.01f;
    result = product == 0.0f ? 1 : 0;
  });
  ASSERT_NE(id, 0u);
  while (result < 0) std::this_thread::sleep_for(1ms);
  KillSimTimer(id);
  EXPECT_EQ(result, 1) << "a denormal result was kept";
}

TEST(SimTimer, ResolutionIsWholeMilliseconds) {
  const uint32_t res = GetTimerResolution();
  EXPECT_GE(res, 1u);
  EXPECT_LE(res, 20u);
}

namespace {
int NiceOf(long Tid) { return getpriority(PRIO_PROCESS, static_cast<id_t>(Tid)); }
long ThisThread() { return syscall(SYS_gettid); }

// In a fresh process (no timer started before): the threads that exist when the first timer
// starts are lowered, one started after it inherits that, and the timers' threads (a second
// timer's too) and the threads their callbacks start keep the process's priority.
void CheckPriorities() {
  const int own = NiceOf(ThisThread());
  std::atomic<bool> otherDone{false};
  std::atomic<long> other{0};
  std::thread before([&] {
    other = ThisThread();
    while (!otherDone) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  while (other == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::atomic<int> timerNice[2] = {-100, -100}, helperNice{-100};
  const uint32_t first = StartSimTimer(1, [&] {
    if (timerNice[0] == -100) std::thread([&] { helperNice = NiceOf(ThisThread()); }).join();
    timerNice[0] = NiceOf(ThisThread());
  });
  const uint32_t second = StartSimTimer(1, [&] { timerNice[1] = NiceOf(ThisThread()); });
  while (timerNice[0] == -100 || timerNice[1] == -100) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  KillSimTimer(first);
  KillSimTimer(second);
  int afterNice = -100;
  std::thread([&] { afterNice = NiceOf(ThisThread()); }).join();
  const int lowered = 19;  // the lowest there is
  const bool ok = NiceOf(ThisThread()) == lowered && NiceOf(other) == lowered && afterNice == lowered &&
                  timerNice[0] == own && timerNice[1] == own && helperNice == own;
  otherDone = true;
  before.join();
  std::exit(ok ? 0 : 1);
}
}  // namespace

TEST(SimTimerDeathTest, TimersComeBeforeTheThreadsThatStartedThem) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a process of its own, with no timer yet
  EXPECT_EXIT(CheckPriorities(), testing::ExitedWithCode(0), "");
}
