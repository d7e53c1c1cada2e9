// For the tests of the GUI drawn with ImGui: an ImGui context with no window, and SDL input
// events as a window receives them.
#pragma once

#include <SDL.h>
#include <imgui.h>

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
inline SDL_Event Motion(int X, int Y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = X;
  e.motion.y = Y;
  return e;
}
inline std::vector<SDL_Event> Click(int X, int Y) { return {Button(true, X, Y), Button(false, X, Y)}; }
// Ctrl+A, the select-all of a text field.
inline std::vector<SDL_Event> ControlA() {
  return {Key(true, SDL_SCANCODE_LCTRL, KMOD_LCTRL), Key(true, SDL_SCANCODE_A, KMOD_LCTRL),
          Key(false, SDL_SCANCODE_A, KMOD_LCTRL), Key(false, SDL_SCANCODE_LCTRL)};
}

// A current ImGui context of W x H with no window, running slow frames, its fonts built (after
// Style, which may add some); the keys a text field and a dialog use are mapped as the SDL
// back end maps them.
inline ImGuiContext* HeadlessGui(float W, float H, void (*Style)() = nullptr) {
  ImGuiContext* gui = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(W, H);
  io.DeltaTime = 0.25f;
  if (Style) Style();
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  for (int k = 0; k < ImGuiKey_COUNT; ++k) io.KeyMap[k] = -1;
  io.KeyMap[ImGuiKey_Backspace] = SDL_SCANCODE_BACKSPACE;
  io.KeyMap[ImGuiKey_Enter] = SDL_SCANCODE_RETURN;
  io.KeyMap[ImGuiKey_Escape] = SDL_SCANCODE_ESCAPE;
  io.KeyMap[ImGuiKey_A] = SDL_SCANCODE_A;
  io.KeyMap[ImGuiKey_End] = SDL_SCANCODE_END;
  return gui;
}
