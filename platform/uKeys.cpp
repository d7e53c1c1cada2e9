/*
 * Translates SDL key codes and modifier and mouse state into the program's codes. Letters, digits
 * and F1..F12 come by offset from SDL's contiguous ranges, keypad digits by their place in
 * KeypadDigits, and the rest by a linear search of KeyTable, where left and right Shift, Ctrl and
 * Alt share one code. Anything else gives 0.
 */
#include "platform/uKeys.h"

#include <SDL.h>

namespace {
struct TKeyPair {
  SDL_Keycode Sdl;
  TKey Key;
};

// Keys outside the letter, digit and function-key ranges, which are translated by offset.
constexpr TKeyPair KeyTable[] = {
    {SDLK_BACKSPACE, 8},     {SDLK_TAB, 9},        {SDLK_RETURN, VK_RETURN}, {SDLK_KP_ENTER, VK_RETURN},
    {SDLK_LSHIFT, 16},       {SDLK_RSHIFT, 16},    {SDLK_LCTRL, 17},         {SDLK_RCTRL, 17},
    {SDLK_LALT, 18},         {SDLK_RALT, 18},      {SDLK_PAUSE, 19},         {SDLK_CAPSLOCK, 20},
    {SDLK_ESCAPE, VK_ESCAPE},      {SDLK_SPACE, VK_SPACE}, {SDLK_PAGEUP, 33},      {SDLK_PAGEDOWN, 34},
    {SDLK_END, 35},          {SDLK_HOME, VK_HOME}, {SDLK_LEFT, VK_LEFT},     {SDLK_UP, VK_UP},
    {SDLK_RIGHT, VK_RIGHT},  {SDLK_DOWN, VK_DOWN}, {SDLK_INSERT, 45},        {SDLK_DELETE, 46},
    {SDLK_KP_MULTIPLY, 106}, {SDLK_KP_PLUS, 107},  {SDLK_KP_MINUS, 109},     {SDLK_KP_PERIOD, 110},
    {SDLK_KP_DIVIDE, 111},
};

// SDL numbers the keypad digits 1..9 then 0; the virtual keys run 0..9.
constexpr SDL_Keycode KeypadDigits[] = {SDLK_KP_0, SDLK_KP_1, SDLK_KP_2, SDLK_KP_3, SDLK_KP_4,
                                        SDLK_KP_5, SDLK_KP_6, SDLK_KP_7, SDLK_KP_8, SDLK_KP_9};
// Keypad digit n becomes 96 + n.
constexpr TKey VkNumpad0 = 96;
}  // namespace

TKey KeyFromSDL(int32_t SdlKey) {
  // For example SDLK_c is SDLK_a + 2, giving 'A' + 2, which is 67.
  if (SdlKey >= SDLK_a && SdlKey <= SDLK_z) return static_cast<TKey>('A' + (SdlKey - SDLK_a));
  if (SdlKey >= SDLK_0 && SdlKey <= SDLK_9) return static_cast<TKey>('0' + (SdlKey - SDLK_0));
  // For example F3 is SDLK_F1 + 2, giving 112 + 2, which is 114.
  if (SdlKey >= SDLK_F1 && SdlKey <= SDLK_F12) return static_cast<TKey>(VK_F1 + (SdlKey - SDLK_F1));
  for (TKey i = 0; i < 10; ++i)
    if (SdlKey == KeypadDigits[i]) return static_cast<TKey>(VkNumpad0 + i);
  for (const TKeyPair& pair : KeyTable)
    if (pair.Sdl == SdlKey) return pair.Key;
  return 0;
}

TShiftState ShiftFromSDL(uint16_t SdlMod, uint32_t SdlButtons) {
  TShiftState shift = 0;
  if (SdlMod & KMOD_SHIFT) shift |= ssShift;
  if (SdlMod & KMOD_ALT) shift |= ssAlt;
  if (SdlMod & KMOD_CTRL) shift |= ssCtrl;
  if (SdlButtons & SDL_BUTTON_LMASK) shift |= ssLeft;
  if (SdlButtons & SDL_BUTTON_RMASK) shift |= ssRight;
  if (SdlButtons & SDL_BUTTON_MMASK) shift |= ssMiddle;
  return shift;
}
