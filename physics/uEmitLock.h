// The lock on what the particle tick emits.
//
// A burst of a million particles keeps the tick busy for hundreds of milliseconds. It is made
// and stored in batches, and the lock is held for one batch at a time: whoever changes or ends
// the effect from the window's thread waits at most for the batch in progress, never for the
// rest of the burst, and lands between two batches, never inside one.
//
// A std::mutex is not fair: a burst that lets it go after a batch and takes it again at once
// would keep a waiting thread out until the burst is over. So every other holder announces
// itself (Hold), and a burst lets an announced holder in before its next batch.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

class TEmitLock {
 public:
  using THold = std::unique_lock<std::mutex>;

  // The lock, taken after at most the batch in progress.
  THold Hold();
  // Under a hold: what a burst begun now is known by, until a Cancel.
  uint64_t Burst() const { return FBurst; }
  // Under a hold: every burst begun so far runs no further batch.
  void Cancel() { ++FBurst; }
  // The burst's hold for its next batch, after any announced holder has had its turn; not
  // holding (owns_lock false) once the burst has been cancelled.
  THold NextBatch(uint64_t Burst);
  // Threads announced in Hold and not yet holding.
  int Waiting() const { return FWaiting.load(std::memory_order_acquire); }

 private:
  std::mutex FMutex;
  std::atomic<int> FWaiting{0};
  uint64_t FBurst = 0;  // read and bumped only under FMutex
};
