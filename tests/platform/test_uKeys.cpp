/*
 * Checks, case by case, how SDL key codes, modifier bits and mouse buttons map to the program's
 * key codes and shift state.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/uKeys.h"

TEST(Keys, FromSDL) {
  // Letters map to upper-case ASCII and digits to their own characters. Both Enter keys give 13,
  // keypad digits give 96 to 105, and F13, Menu and unknown keys give 0.
  const std::pair<SDL_Keycode, TKey> cases[] = {
      {SDLK_LEFT, VK_LEFT}, {SDLK_UP, VK_UP},     {SDLK_RIGHT, VK_RIGHT}, {SDLK_DOWN, VK_DOWN},
      {SDLK_a, 'A'},        {SDLK_w, 'W'},        {SDLK_z, 'Z'},          {SDLK_0, '0'},
      {SDLK_9, '9'},        {SDLK_F1, VK_F1},     {SDLK_F4, VK_F4},       {SDLK_F8, VK_F8},
      {SDLK_F12, 123},      {SDLK_RETURN, 13},    {SDLK_KP_ENTER, 13},    {SDLK_SPACE, 32},
      {SDLK_HOME, 36},      {SDLK_ESCAPE, 27},    {SDLK_PAGEUP, 33},      {SDLK_DELETE, 46},
      {SDLK_LSHIFT, 16},    {SDLK_RCTRL, 17},     {SDLK_KP_0, 96},        {SDLK_KP_1, 97},
      {SDLK_KP_9, 105},     {SDLK_F13, 0},        {SDLK_UNKNOWN, 0},      {SDLK_MENU, 0},
  };
  for (auto [sdl, key] : cases) EXPECT_EQ(KeyFromSDL(sdl), key) << SDL_GetKeyName(sdl);
}

TEST(Keys, ShiftState) {
  struct TCase {
    uint16_t Mod;
    uint32_t Buttons;
    TShiftState Shift;
  };
  // Left and right modifiers give the same flag; Num Lock, Caps Lock and the X1 button add
  // nothing.
  const TCase cases[] = {
      {KMOD_NONE, 0, 0},
      {KMOD_LSHIFT, 0, ssShift},
      {KMOD_RSHIFT | KMOD_LCTRL, 0, ssShift | ssCtrl},
      {KMOD_RALT, 0, ssAlt},
      {KMOD_NUM | KMOD_CAPS, 0, 0},
      {KMOD_NONE, SDL_BUTTON_LMASK, ssLeft},
      {KMOD_NONE, SDL_BUTTON_RMASK, ssRight},
      {KMOD_NONE, SDL_BUTTON_MMASK, ssMiddle},
      {KMOD_NONE, SDL_BUTTON_X1MASK, 0},
      {KMOD_LCTRL, SDL_BUTTON_LMASK | SDL_BUTTON_RMASK, ssCtrl | ssLeft | ssRight},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(ShiftFromSDL(c.Mod, c.Buttons), c.Shift) << c.Mod << " " << c.Buttons;
}
