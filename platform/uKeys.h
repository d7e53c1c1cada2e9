// The program's own key codes and shift state. Key codes are the classic virtual-key
// numbers (arrows 37..40, letters by their capital's code, F1 = 112), so commands read the
// same on every platform; SDL's keys are translated at the window's edge.
#pragma once

#include <cstdint>

using TKey = uint16_t;

enum : TKey {
  VK_RETURN = 13,
  VK_ESCAPE = 27,
  VK_SPACE = 32,
  VK_HOME = 36,
  VK_LEFT = 37,
  VK_UP = 38,
  VK_RIGHT = 39,
  VK_DOWN = 40,
  VK_DELETE = 46,
  VK_F1 = 112,
  VK_F2,
  VK_F3,
  VK_F4,
  VK_F5,
  VK_F6,
  VK_F7,
  VK_F8,
  VK_F9,
  VK_F10,
  VK_F11,
  VK_F12,
};

// Modifier keys and mouse buttons held during an event.
using TShiftState = uint8_t;
enum : TShiftState {
  ssShift = 1,
  ssAlt = 2,
  ssCtrl = 4,
  ssLeft = 8,
  ssRight = 16,
  ssMiddle = 32,
};

// SDL key (SDL_Keycode) to our key code; 0 for keys the program has no code for.
TKey KeyFromSDL(int32_t SdlKey);
// SDL modifier bits (SDL_Keymod) and mouse button mask to a shift state.
TShiftState ShiftFromSDL(uint16_t SdlMod, uint32_t SdlButtons);
