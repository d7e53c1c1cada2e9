// SDL input events as a window receives them, made up for the tests of the GUI input.
#pragma once

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

inline SDL_Event Key(bool Down, SDL_Scancode Code, uint16_t Mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = Down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = Code;
  e.key.keysym.mod = Mod;
  return e;
}
inline SDL_Event Text(const char* Chars) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::strncpy(e.text.text, Chars, sizeof(e.text.text) - 1);
  return e;
}
inline SDL_Event Button(bool Down, int X, int Y) {
  SDL_Event e{};
  e.type = Down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = X;
  e.button.y = Y;
  return e;
}
// A key typed as a keyboard sends it: down, the character, up.
inline std::vector<SDL_Event> Typed(SDL_Scancode Code, const char* Chars) {
  return {Key(true, Code), Text(Chars), Key(false, Code)};
}
// Digits, lower-case letters and blanks typed one after the other.
inline std::vector<SDL_Event> TypedText(const std::string& Chars) {
  std::vector<SDL_Event> events;
  for (const char c : Chars) {
    const SDL_Scancode code = c == ' ' ? SDL_SCANCODE_SPACE
                              : c == '0' ? SDL_SCANCODE_0
                              : c >= '1' && c <= '9' ? static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (c - '1'))
                                                     : static_cast<SDL_Scancode>(SDL_SCANCODE_A + (c - 'a'));
    const char text[2] = {c, 0};
    for (const SDL_Event& e : Typed(code, text)) events.push_back(e);
  }
  return events;
}
inline std::vector<SDL_Event> Click(int X, int Y) { return {Button(true, X, Y), Button(false, X, Y)}; }
// Ctrl+A, the select-all of a text field.
inline std::vector<SDL_Event> ControlA() {
  return {Key(true, SDL_SCANCODE_LCTRL, KMOD_LCTRL), Key(true, SDL_SCANCODE_A, KMOD_LCTRL),
          Key(false, SDL_SCANCODE_A, KMOD_LCTRL), Key(false, SDL_SCANCODE_LCTRL)};
}
