// Short notices at the bottom of the main window: a sign that a command did something the
// picture does not show (a file written, a route loaded, no joystick to use). Each stays for
// a few seconds, then fades out; they never take the mouse or the keyboard.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

class TNotices {
 public:
  using TClock = std::chrono::steady_clock;
  static constexpr auto ShowFor = std::chrono::milliseconds(3000);  // at full strength
  static constexpr auto FadeFor = std::chrono::milliseconds(1000);  // then fading out
  // A burst of notices shows its latest ones; older ones make room.
  static constexpr size_t MaxShown = 4;

  struct TShown {
    std::string Text;
    float Alpha;  // 1 while fresh, falling to 0 as it fades
  };

  void Add(std::string Text, TClock::time_point Now);
  // The notices still to be seen at Now, oldest first; forgets those that have faded.
  std::vector<TShown> Visible(TClock::time_point Now);

 private:
  struct TNotice {
    std::string Text;
    TClock::time_point Since;
  };
  std::deque<TNotice> FList;
};

// Draws Shown into the current ImGui frame of a window W x H pixels, centred between Left and
// the right edge, just above the bottom edge.
void DrawNotices(const std::vector<TNotices::TShown>& Shown, float Left, float W, float H);
