#include "physics/uEmitLock.h"

#include <thread>

TEmitLock::THold TEmitLock::Hold() {
  FWaiting.fetch_add(1, std::memory_order_acq_rel);
  THold hold(FMutex);
  FWaiting.fetch_sub(1, std::memory_order_acq_rel);
  return hold;
}

TEmitLock::THold TEmitLock::NextBatch(uint64_t Burst) {
  // Only for as long as an announced thread takes to wake and take the lock.
  while (Waiting() > 0) std::this_thread::yield();
  THold hold(FMutex);
  if (this->Burst() != Burst) hold.unlock();
  return hold;
}
