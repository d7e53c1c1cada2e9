#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <vector>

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
  // Each callback takes 8 of its 10 ms. On an absolute schedule the calls start 10 ms apart;
  // timing each period from the callback's end would put them 18 ms apart. The median gap
  // tells the two apart on a busy machine or in a sanitizer build too, where a count of the
  // calls in a second falls with every late one.
  using TClock = std::chrono::steady_clock;
  std::vector<TClock::time_point> starts;
  starts.reserve(1000);
  const uint32_t id = StartSimTimer(10, [&] {
    starts.push_back(TClock::now());
    std::this_thread::sleep_for(8ms);
  });
  ASSERT_NE(id, 0u);
  std::this_thread::sleep_for(1000ms);
  const TTickStats stats = GetTickStats(id);
  KillSimTimer(id);  // joins the timer's thread: starts is ours again
  ASSERT_GE(starts.size(), 20u);
  std::vector<double> gapsMs;
  for (size_t i = 1; i < starts.size(); ++i)
    gapsMs.push_back(std::chrono::duration<double, std::milli>(starts[i] - starts[i - 1]).count());
  std::nth_element(gapsMs.begin(), gapsMs.begin() + gapsMs.size() / 2, gapsMs.end());
  const double medianMs = gapsMs[gapsMs.size() / 2];
  EXPECT_GE(medianMs, 9.5) << "runs unpaced";
  EXPECT_LT(medianMs, 14) << "each period counted from the callback's end";
  // One deviation a call but the first, until the statistics were read (a call or two before
  // the kill).
  EXPECT_LT(stats.Count, starts.size());
  EXPECT_GE(stats.Count + 3, starts.size());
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
}  // namespace

TEST(SimTimer, TickNiceWithinTheLimit) {
  struct TCase {
    int Current;
    rlim_t Limit;
    int Expected;
  };
  const TCase cases[] = {
      {0, 0, 0},                 // the usual default: no raise at all
      {0, 20, 0},                // down to 20 - 20 = 0: still none
      {0, 22, -2},               // part of the way
      {0, 25, TickNice},         // exactly enough
      {0, 40, TickNice},         // more is allowed, TickNice is asked
      {0, RLIM_INFINITY, TickNice},
      {10, 0, 10},               // a niced process is not raised above its limit
      {10, 15, 5},
      {-10, 40, -10},            // already higher than TickNice: never lowered
      {-10, RLIM_INFINITY, -10},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(AllowedTickNice(c.Current, c.Limit), c.Expected) << c.Current << " limit " << c.Limit;
}

// In a process of its own: the timer's thread (and a thread its callback starts) runs at
// what GetTickPriority reports, no higher nice than the caller's, and no other thread is
// lowered; a thread started afterwards by the caller keeps the caller's priority.
void CheckPriorities() {
  const int own = NiceOf(ThisThread());
  std::atomic<int> timerNice{-100}, helperNice{-100};
  const uint32_t id = StartSimTimer(1, [&] {
    if (helperNice == -100) std::thread([&] { helperNice = NiceOf(ThisThread()); }).join();
    timerNice = NiceOf(ThisThread());
  });
  const TTickPriority got = GetTickPriority();
  while (timerNice == -100) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  KillSimTimer(id);
  int afterNice = -100;
  std::thread([&] { afterNice = NiceOf(ThisThread()); }).join();
  const bool ok = !got.Text.empty() && got.Nice <= own && got.Raised == (got.Nice < own) &&
                  timerNice == got.Nice && helperNice == got.Nice && NiceOf(ThisThread()) == own &&
                  afterNice == own;
  std::exit(ok ? 0 : 1);
}

TEST(SimTimerDeathTest, TheTickIsRaisedAndNothingElseLowered) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a process of its own, with no timer yet
  EXPECT_EXIT(CheckPriorities(), testing::ExitedWithCode(0), "");
}

// Without the capability the raise stays within RLIMIT_NICE: with a limit of 0 nothing is
// raised, and the timer still runs. Only where the test is not privileged (the capability
// lets root past any limit).
void CheckNoRoom() {
  const rlimit none{0, 0};
  setrlimit(RLIMIT_NICE, &none);
  const int own = NiceOf(ThisThread());
  std::atomic<int> calls{0};
  const uint32_t id = StartSimTimer(1, [&] { ++calls; });
  const TTickPriority got = GetTickPriority();
  while (calls == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  KillSimTimer(id);
  std::exit(got.Nice == own && !got.Raised ? 0 : 1);
}

TEST(SimTimerDeathTest, WithoutRoomTheTickStaysWhereItWas) {
  if (geteuid() == 0) GTEST_SKIP() << "privileged: the capability allows any raise";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(CheckNoRoom(), testing::ExitedWithCode(0), "");
}

// A child forked while a timer runs (as a message box is shown on some displays) has none of
// the timer's threads; when it leaves through exit(), as Xlib makes it when the display goes,
// it must not wait for them.
void CheckForkedChildExits() {
  const uint32_t id = StartSimTimer(1000, [] {});
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // its thread waits for the first tick
  const pid_t child = fork();
  if (child == 0) std::exit(3);
  int status = 0;
  bool exited = false;
  for (int waited = 0; waited < 5000 && !exited; ++waited) {
    exited = waitpid(child, &status, WNOHANG) == child;
    if (!exited) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!exited) kill(child, SIGKILL), waitpid(child, &status, 0);
  KillSimTimer(id);
  std::exit(exited && WIFEXITED(status) && WEXITSTATUS(status) == 3 ? 0 : 1);
}

TEST(SimTimerDeathTest, AForkedChildExitsWhileATimerRuns) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(CheckForkedChildExits(), testing::ExitedWithCode(0), "");
}
