/*
 * Opens the first SDL joystick and reports it in the TJoyCaps and TJoyInfoEx shape. Open closes
 * any earlier device, refuses one with fewer than two axes and keeps the handle in fDevice. GetPos
 * refreshes SDL's state, maps axes through PosFromAxis, buttons 0..3 to bits and the first hat
 * through PovFromHat. Close releases the handle only while the joystick subsystem still runs.
 */
#include "platform/uJoystick.h"

#include <SDL.h>

namespace {
constexpr int AxisCount = 4;
constexpr int ButtonCount = 4;

SDL_Joystick* Device(void* p) { return static_cast<SDL_Joystick*>(p); }

uint32_t AxisPos(SDL_Joystick* Joy, int Axis) {
  // An axis the device lacks reads as 32768, the centre that PosFromAxis(0) gives, so a missing Z
  // or R looks like a lever at rest.
  return Axis < SDL_JoystickNumAxes(Joy) ? PosFromAxis(SDL_JoystickGetAxis(Joy, Axis)) : 32768;
}
}  // namespace

cJoystickDevice::~cJoystickDevice() { Close(); }

bool cJoystickDevice::Open(TJoyCaps& Caps) {
  // Closing first lets Open be called again without leaking the handle it held.
  Close();
  if (SDL_WasInit(SDL_INIT_JOYSTICK) == 0 || SDL_NumJoysticks() < 1) return false;
  SDL_Joystick* joy = SDL_JoystickOpen(0);
  if (joy == nullptr) return false;
  const int axes = SDL_JoystickNumAxes(joy);
  if (axes < 2) {  // a lever needs X and Y
    SDL_JoystickClose(joy);
    return false;
  }
  fDevice = joy;
  Caps = TJoyCaps{};
  // 65535 is the top of PosFromAxis's range (32767 + 32768); the minimums stay 0 from the reset
  // above.
  Caps.wXmax = Caps.wYmax = Caps.wZmax = Caps.wRmax = 65535;
  if (axes >= 3) Caps.wCaps |= JOYCAPS_HASZ;
  if (axes >= AxisCount) Caps.wCaps |= JOYCAPS_HASR;
  if (SDL_JoystickNumHats(joy) > 0) Caps.wCaps |= JOYCAPS_HASPOV;
  return true;
}

bool cJoystickDevice::GetPos(TJoyInfoEx& Info) {
  SDL_Joystick* joy = Device(fDevice);
  if (joy == nullptr) return false;
  // Polls the devices now, so the reading is fresh even when no event loop ran since the last
  // call.
  SDL_JoystickUpdate();
  if (!SDL_JoystickGetAttached(joy)) return false;
  Info.dwXpos = AxisPos(joy, 0);
  Info.dwYpos = AxisPos(joy, 1);
  Info.dwZpos = AxisPos(joy, 2);
  Info.dwRpos = AxisPos(joy, 3);
  Info.dwButtons = 0;
  const int buttons = SDL_JoystickNumButtons(joy);
  for (int i = 0; i < ButtonCount && i < buttons; ++i)
    if (SDL_JoystickGetButton(joy, i)) Info.dwButtons |= 1u << i;
  // Only the first hat is read; a device without one reports the centred position.
  Info.dwPOV = SDL_JoystickNumHats(joy) > 0 ? PovFromHat(SDL_JoystickGetHat(joy, 0))
                                            : JOY_POVCENTERED;
  return true;
}

void cJoystickDevice::Close() {
  if (fDevice == nullptr) return;
  // After the subsystem has been shut down the handle is already gone.
  if (SDL_WasInit(SDL_INIT_JOYSTICK) != 0) SDL_JoystickClose(Device(fDevice));
  fDevice = nullptr;
}

uint32_t PovFromHat(uint8_t Hat) {
  switch (Hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return JOY_POVCENTERED;
  }
}
