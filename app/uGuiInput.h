// The events of a window's ImGui context, given to it one frame at a time in the order they
// came. ImGui of this version keeps only the state of each key and button per frame: a
// press and a release within one frame vanish, and modifiers are read when the frame runs
// rather than when the key went down. Here a change of a key or button that would undo one
// fed in the same frame waits for the next frame, and so does what depends on it (a
// character typed after a key press, a modifier let go after the key it modified). A click
// ends an edit before the field takes what was typed in its frame, and may move the keyboard
// elsewhere: keys and a click wait for each other's frame, in the order they came.
#pragma once

#include <SDL.h>

#include <algorithm>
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
  // The GUI has asked to move the keyboard focus to a field, which takes typing only from the
  // second frame after the one that asks: keys and characters (and all that came after them)
  // wait for the next Frames frames instead of being lost.
  void HoldKeys(int Frames) { FKeysHeld = std::max(FKeysHeld, Frames); }

 private:
  std::deque<SDL_Event> FEvents;
  int FKeysHeld = 0;
  std::array<bool, 5> FButtons{};  // as fed so far
};
