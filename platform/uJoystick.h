// The first joystick of the system, read through SDL but reported in the classic shape the
// camera's mapping is written for: unsigned axis positions within the device's ranges
// (0..65535 here), four buttons as bits, the hat in hundredths of a degree.
// The program owns SDL's initialisation: the joystick subsystem must be running
// (SDL_INIT_JOYSTICK) before Open is called, otherwise Open finds no joystick.
// Used on the user-interface thread only.
#pragma once

#include <cstdint>

enum : uint32_t {
  JOYCAPS_HASZ = 1,
  JOYCAPS_HASR = 2,
  JOYCAPS_HASPOV = 32,
};

constexpr uint32_t JOY_RETURNALL = 255;
constexpr uint32_t JOY_POVCENTERED = 65535;

// Axis ranges and what the device has.
struct TJoyCaps {
  uint32_t wXmin = 0, wXmax = 0, wYmin = 0, wYmax = 0;
  uint32_t wZmin = 0, wZmax = 0, wRmin = 0, wRmax = 0;
  uint32_t wCaps = 0;  // JOYCAPS_* flags
};

// One reading. X is axis 0, Y axis 1, Z (throttle) axis 2, R (rotation) axis 3; buttons 1..4
// are bits 0..3; dwPOV is clockwise from forward, JOY_POVCENTERED when the hat is at rest.
struct TJoyInfoEx {
  uint32_t dwSize = 52;
  uint32_t dwFlags = JOY_RETURNALL;
  uint32_t dwXpos = 0, dwYpos = 0, dwZpos = 0, dwRpos = 0;
  uint32_t dwButtons = 0;
  uint32_t dwPOV = JOY_POVCENTERED;
};

class cJoystickDevice {
 public:
  cJoystickDevice() = default;
  ~cJoystickDevice();
  cJoystickDevice(const cJoystickDevice&) = delete;
  cJoystickDevice& operator=(const cJoystickDevice&) = delete;

  // Opens the first joystick (index 0) and fills Caps; false when there is none or it
  // cannot be opened.
  bool Open(TJoyCaps& Caps);
  // Fresh reading of the open joystick; false when none is open or it was unplugged.
  bool GetPos(TJoyInfoEx& Info);
  void Close();

 private:
  void* fDevice = nullptr;  // SDL_Joystick*, kept opaque so callers need no SDL headers
};

// SDL hat bits (SDL_HAT_*) to hundredths of a degree clockwise from forward.
uint32_t PovFromHat(uint8_t Hat);
// SDL axis value (-32768..32767) to an unsigned position (0..65535).
inline uint32_t PosFromAxis(int16_t Value) { return static_cast<uint32_t>(Value + 32768); }
