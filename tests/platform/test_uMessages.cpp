/*
 * Checks that window messages posted through SDL's event queue from another thread come back whole
 * and in order, and that another user event type is not read as one.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <thread>
#include <vector>

#include "platform/uMessages.h"

namespace {
struct TPosted {
  uint32_t WindowID, Msg;
  bool operator==(const TPosted&) const = default;
};
}  // namespace

TEST(Messages, PostedFromAnotherThreadArriveInOrder) {
  ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
  InitWindowMessages();
  InitWindowMessages();  // a second call registers nothing new

  std::vector<TPosted> sent;
  // 500 messages rotate over windows 1 to 3 and four message values starting at WM_PLAYSTOP.
  for (uint32_t i = 0; i < 500; ++i) sent.push_back({1 + i % 3, WM_PLAYSTOP + i % 4});
  std::thread producer([&] {
    for (const TPosted& p : sent) PostWindowMessage(p.WindowID, p.Msg);
  });
  // Joined before polling, so the queue holds every message before the other event.
  producer.join();

  // Another user event type must not be mistaken for a message.
  SDL_Event other{};
  // A type of its own with the same code: only the event type may tell messages apart.
  other.type = SDL_RegisterEvents(1);
  other.user.code = WM_PLAYSTOP;
  SDL_PushEvent(&other);

  std::vector<TPosted> received;
  int othersSeen = 0;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    TPosted p{};
    if (ReadWindowMessage(&event, p.WindowID, p.Msg))
      received.push_back(p);
    else if (event.type == other.type)
      ++othersSeen;
  }
  EXPECT_EQ(received, sent);
  EXPECT_EQ(othersSeen, 1);
  SDL_Quit();
}
