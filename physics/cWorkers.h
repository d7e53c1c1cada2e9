// A small persistent pool that runs one job on several threads at once, and the floating-point
// mode every thread that steps particles runs in.
//
// The particle tick splits its stepping loop over the pool while it holds the particle lock;
// the pool's threads live as long as the pool, so a tick costs a wake-up, not a thread start.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Flush-to-zero and denormals-are-zero for the lifetime of the object, the previous mode
// restored afterwards. Stepping always runs in this mode, on whichever thread, so a result
// never depends on the thread that computed it (denormal arithmetic is also very slow here).
class TDenormalsOff {
 public:
  TDenormalsOff();
  ~TDenormalsOff();
  TDenormalsOff(const TDenormalsOff&) = delete;
  TDenormalsOff& operator=(const TDenormalsOff&) = delete;

  // Whether the calling thread currently flushes denormals (both to zero on output and on input).
  static bool Active();

 private:
  uint32_t FSaved;
};

class cWorkers {
 public:
  // Threads counts the caller: Threads - 1 helper threads are started.
  explicit cWorkers(int Threads);
  ~cWorkers();
  cWorkers(const cWorkers&) = delete;
  cWorkers& operator=(const cWorkers&) = delete;

  int Threads() const { return static_cast<int>(FHelpers.size()) + 1; }

  // Runs Job(Part) for Part = 0 .. Threads()-1, part 0 on the calling thread, and returns when
  // every part is done. Parts run with denormals flushed. Not reentrant: one Run at a time.
  void Run(const std::function<void(int Part)>& Job);
  // Runs Job(First, End) over 0..Units-1 in chunks of Chunk units (the last may be short),
  // each handed to whichever of the first Threads threads comes for one first: the CPUs of a
  // virtual machine slow down independently, and a helper may wake late, so with one fixed
  // part per thread the slowest would set the pace.
  void Share(size_t Units, size_t Chunk, int Threads, const std::function<void(size_t First, size_t End)>& Job);

 private:
  void HelperLoop(int Part);

  std::mutex FLock;
  std::condition_variable FWake;
  std::condition_variable FDone;
  const std::function<void(int)>* FJob = nullptr;  // guarded by FLock
  uint64_t FRound = 0;                              // bumped for every Run
  int FPending = 0;                                 // helpers still working on this round
  bool FQuit = false;
  std::vector<std::thread> FHelpers;
};
