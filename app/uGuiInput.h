// The events of a window's ImGui context, given to it one frame at a time in the order they
// came. ImGui of this version keeps only the state of each key and button per frame: a
// press and a release within one frame vanish, and modifiers are read when the frame runs
// rather than when the key went down. Here a change of a key or button that would undo one
// fed in the same frame waits for the next frame, and so does what depends on it (a
// character typed after a key press, a modifier let go after the key it modified).
#pragma once

#include <SDL.h>

#include <array>
#include <deque>

struct ImGuiIO;

class TGuiInputQueue {
 public:
  // Keeps Event if it is input for the GUI (keys, text, mouse, focus); false otherwise.
  bool Push(const SDL_Event& Event);
  // Feeds one frame's events into Io, after the SDL back end's NewFrame (whose mouse
  // buttons it replaces) and before ImGui::NewFrame.
  void Feed(ImGuiIO& Io);
  bool Empty() const { return FEvents.empty(); }

 private:
  std::deque<SDL_Event> FEvents;
  std::array<bool, 5> FButtons{};  // as fed so far
};
