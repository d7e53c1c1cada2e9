// The emission lock: a burst holds it one batch at a time, lets a waiting thread in between
// two batches, and stops at its next batch once cancelled. The batches here last as long as
// the test wants, so every ordering is forced, none left to timing.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "physics/uEmitLock.h"

namespace {
// A burst of up to Batches batches on its own thread; each batch, once counted, lasts until
// Release is set.
struct TBurst {
  TEmitLock& Lock;
  int Batches;
  std::atomic<int> Done{0};
  std::atomic<bool> Release{false};
  std::thread Thread;

  TBurst(TEmitLock& L, int N) : Lock(L), Batches(N) {
    uint64_t burst = 0;
    {
      const auto hold = Lock.Hold();
      burst = Lock.Burst();
    }
    Thread = std::thread([this, burst] {
      for (int i = 0; i < Batches; ++i) {
        const auto batch = Lock.NextBatch(burst);
        if (!batch.owns_lock()) return;
        Done.fetch_add(1);
        while (!Release.load()) std::this_thread::yield();
      }
    });
    while (Done.load() == 0) std::this_thread::yield();  // inside its first batch
  }
  // Lets the batch in progress end once another thread waits for the lock.
  void EndBatchWhenWaitedFor() {
    while (Lock.Waiting() == 0) std::this_thread::yield();
    Release.store(true);
  }
};
}  // namespace

TEST(EmitLock, AWaitingHolderIsLetInAfterTheBatchInProgress) {
  TEmitLock lock;
  TBurst burst(lock, 50);
  int doneWhenHeld = -1;
  std::thread other([&] {
    const auto hold = lock.Hold();
    doneWhenHeld = burst.Done.load();
  });
  burst.EndBatchWhenWaitedFor();
  other.join();
  burst.Thread.join();
  EXPECT_EQ(doneWhenHeld, 1);  // not after the burst: between its first two batches
  EXPECT_EQ(burst.Done.load(), 50);  // and the burst went on to its end
}

TEST(EmitLock, ACancelledBurstRunsNoFurtherBatch) {
  TEmitLock lock;
  TBurst burst(lock, 50);
  std::thread clear([&] {
    const auto hold = lock.Hold();
    lock.Cancel();
  });
  burst.EndBatchWhenWaitedFor();
  clear.join();
  burst.Thread.join();
  EXPECT_EQ(burst.Done.load(), 1);

  // A burst begun after the cancellation runs.
  uint64_t next = 0;
  {
    const auto hold = lock.Hold();
    next = lock.Burst();
  }
  EXPECT_TRUE(lock.NextBatch(next).owns_lock());
}
