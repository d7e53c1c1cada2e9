// Quit requests by signal, and what a message box leaves of the input that arrived meanwhile.
#include <gtest/gtest.h>

#include <SDL.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/uMsgBox.h"
#include "platform/uQuit.h"

// The first signal is only a request: the program runs on to close in order, and a system
// call it was in does not fail for it. The second ends the program as an unhandled one would.
TEST(QuitSignals, FirstIsARequestThatInterruptsNothingSecondEnds) {
  EXPECT_EXIT(
      {
        InstallQuitSignals();
        if (QuitRequested()) _exit(2);
        int pipeFds[2];
        if (pipe(pipeFds) != 0) _exit(3);
        const pthread_t reader = pthread_self();
        std::thread other([&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          pthread_kill(reader, SIGTERM);  // lands while the read below waits
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          if (write(pipeFds[1], "x", 1) != 1) _exit(4);
        });
        char c = 0;
        const ssize_t n = read(pipeFds[0], &c, 1);
        other.join();
        if (n != 1 || c != 'x') _exit(5);
        if (!QuitRequested()) _exit(6);
        raise(SIGINT);
        _exit(7);
      },
      testing::KilledBySignal(SIGINT), "");
}

TEST(QuitSignals, NoRequestWithoutASignalNorFromAnIgnoredInterrupt) {
  EXPECT_EXIT(
      {
        InstallQuitSignals();
        _exit(QuitRequested() ? 1 : 0);
      },
      testing::ExitedWithCode(0), "");
  // Started as a shell's background job: Ctrl+C in its terminal is not meant for it.
  EXPECT_EXIT(
      {
        signal(SIGINT, SIG_IGN);
        InstallQuitSignals();
        raise(SIGINT);
        _exit(QuitRequested() ? 1 : 0);
      },
      testing::ExitedWithCode(0), "");
}

TEST(MessageBox, InputThatArrivedDuringABoxIsDroppedReleasesStay) {
  ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  const Uint32 queued[] = {SDL_KEYDOWN,        SDL_TEXTINPUT,      SDL_KEYUP,        SDL_MOUSEMOTION,
                           SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL,   SDL_WINDOWEVENT,
                           SDL_USEREVENT,       SDL_TEXTEDITING,   SDL_QUIT};
  for (const Uint32 type : queued) {
    SDL_Event e{};
    e.type = type;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  DropInputQueuedDuringBox();
  std::vector<Uint32> left;
  for (SDL_Event e; SDL_PollEvent(&e);) left.push_back(e.type);
  EXPECT_EQ(left, (std::vector<Uint32>{SDL_KEYUP, SDL_MOUSEBUTTONUP, SDL_WINDOWEVENT, SDL_USEREVENT, SDL_QUIT}));
  SDL_Quit();
}
