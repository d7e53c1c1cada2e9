#include "platform/uQuit.h"

#include <signal.h>

#include <atomic>

namespace {
std::atomic<bool> Requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read and written in a signal handler");

void OnQuitSignal(int Signal) {
  if (!Requested.exchange(true)) return;
  signal(Signal, SIG_DFL);
  raise(Signal);
}
}  // namespace

void InstallQuitSignals() {
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  // Interrupted system calls resume, so that no read or write of a file fails for it.
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  // A shell starts a background job with SIGINT ignored, so that Ctrl+C in the terminal
  // leaves it running: that stays so.
  struct sigaction before {};
  if (sigaction(SIGINT, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
    sigaction(SIGINT, &action, nullptr);
}

bool QuitRequested() { return Requested.load(); }
