// The camera's live control state: what the keys, the mouse and the joystick hold now.
// Button1 and Button2 are a hand-over to the simulation tick, which reads and clears them on
// its own thread; everything else belongs to the user-interface thread.
#pragma once

#include <atomic>
#include <cstdint>

struct TCtrl {
  bool KeyUp = false, KeyDw = false, KeyLf = false, KeyRg = false;
  bool TrackMouse = false;  // a mouse button is held over the drawing panel
  int32_t MouX = 0, MouY = 0;  // last mouse position used for heading and tilt
  int32_t MouZ = 0;            // last mouse Y used for the altitude drag
  double JoyX = 0, JoyY = 0, JoyZ = 0, JoyR = 0;  // joystick after dead zone and scaling
  std::atomic<bool> Button1{false}, Button2{false};  // joystick buttons, latched for the tick
};
