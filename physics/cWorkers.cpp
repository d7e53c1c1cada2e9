/*
 * Runs one job on the calling thread and a fixed set of helper threads, each part with denormals
 * flushed. Run publishes the job and bumps the round under FLock, wakes the helpers, runs part 0
 * itself and waits until FPending reaches zero; each helper runs its part outside the lock and
 * then counts itself done. Share hands out chunks to the parts through one atomic counter.
 */
#include "physics/cWorkers.h"

#include <algorithm>
#include <atomic>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace {
#if defined(__SSE2__)
constexpr uint32_t FlushBits = 0x8000 | 0x0040;  // MXCSR flush-to-zero | denormals-are-zero
#endif
}  // namespace

TDenormalsOff::TDenormalsOff() {
#if defined(__SSE2__)
  FSaved = _mm_getcsr();
  _mm_setcsr(FSaved | FlushBits);
#else
  FSaved = 0;
#endif
}

TDenormalsOff::~TDenormalsOff() {
#if defined(__SSE2__)
  _mm_setcsr(FSaved);
#endif
}

bool TDenormalsOff::Active() {
#if defined(__SSE2__)
  return (_mm_getcsr() & FlushBits) == FlushBits;
#else
  return false;
#endif
}

cWorkers::cWorkers(int Threads) {
  for (int part = 1; part < Threads; ++part) FHelpers.emplace_back([this, part] { HelperLoop(part); });
}

cWorkers::~cWorkers() {
  {
    std::lock_guard hold(FLock);
    FQuit = true;
  }
  FWake.notify_all();
  for (std::thread& t : FHelpers) t.join();
}

void cWorkers::Run(const std::function<void(int Part)>& Job) {
  {
    std::lock_guard hold(FLock);
    FJob = &Job;
    FPending = static_cast<int>(FHelpers.size());
    ++FRound;
  }
  FWake.notify_all();
  {
    TDenormalsOff flush;
    Job(0);
  }
  std::unique_lock hold(FLock);
  FDone.wait(hold, [this] { return FPending == 0; });
  FJob = nullptr;
}

void cWorkers::Share(size_t Units, size_t Chunk, int Threads,
                     const std::function<void(size_t First, size_t End)>& Job) {
  std::atomic<size_t> next{0};
  Run([&](int Part) {
    if (Part >= Threads) return;
    for (;;) {
      // Each claim takes the next Chunk units, so with Units 10 and Chunk 4 the claims 0, 4 and 8
      // give 0..3, 4..7 and 8..9, and a claim of 12 ends that thread's loop.
      const size_t first = next.fetch_add(Chunk, std::memory_order_relaxed);
      if (first >= Units) return;
      Job(first, std::min(Units, first + Chunk));
    }
  });
}

void cWorkers::HelperLoop(int Part) {
  const TDenormalsOff flush;  // for the thread's whole life
  uint64_t seen = 0;
  std::unique_lock hold(FLock);
  for (;;) {
    // A helper wakes only for a round it has not yet seen, so a spurious wake-up runs nothing and
    // a round posted before it began waiting is not missed.
    FWake.wait(hold, [&] { return FQuit || FRound != seen; });
    if (FQuit) return;
    seen = FRound;
    const auto* job = FJob;
    hold.unlock();
    (*job)(Part);
    hold.lock();
    if (--FPending == 0) FDone.notify_one();
  }
}
