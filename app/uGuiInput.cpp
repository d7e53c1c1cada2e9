#include "app/uGuiInput.h"

#include <imgui.h>

#include <bitset>

namespace {
// ImGui's mouse button index for an SDL button, or -1 for one it has none for.
int ButtonIndex(uint8_t Button) {
  switch (Button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    default: return -1;
  }
}

bool IsModifier(SDL_Scancode Code) {
  return (Code >= SDL_SCANCODE_LCTRL && Code <= SDL_SCANCODE_RGUI);
}

void SetModifiers(ImGuiIO& Io, uint16_t Mod) {
  Io.KeyShift = (Mod & KMOD_SHIFT) != 0;
  Io.KeyCtrl = (Mod & KMOD_CTRL) != 0;
  Io.KeyAlt = (Mod & KMOD_ALT) != 0;
  Io.KeySuper = (Mod & KMOD_GUI) != 0;
}
}  // namespace

bool TGuiInputQueue::Push(const SDL_Event& Event) {
  switch (Event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL: break;
    case SDL_WINDOWEVENT:
      if (Event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || Event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) break;
      return false;
    default: return false;
  }
  FEvents.push_back(Event);
  return true;
}

void TGuiInputQueue::Feed(ImGuiIO& Io) {
  std::bitset<SDL_NUM_SCANCODES> keysChanged;
  std::array<bool, 5> buttonsChanged{};
  bool keyPressed = false, buttonChanged = false, typed = false;
  const bool keysHeld = FKeysHeld > 0;
  if (keysHeld) --FKeysHeld;
  for (; !FEvents.empty(); FEvents.pop_front()) {
    const SDL_Event& e = FEvents.front();
    const bool keyboard = e.type == SDL_KEYDOWN || e.type == SDL_KEYUP || e.type == SDL_TEXTINPUT;
    if (keyboard && (keysHeld || buttonChanged)) break;
    if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
      const SDL_Scancode code = e.key.keysym.scancode;
      if (code < 0 || code >= SDL_NUM_SCANCODES) continue;
      // A frame reads one state of the modifiers: letting go of Ctrl in the frame that
      // presses A would make Ctrl+A a plain A.
      if (keysChanged[code] || (keyPressed && IsModifier(code))) break;
      keysChanged[code] = true;
      Io.KeysDown[code] = e.type == SDL_KEYDOWN;
      SetModifiers(Io, e.key.keysym.mod);
      keyPressed |= e.type == SDL_KEYDOWN && !IsModifier(code);
    } else if (e.type == SDL_TEXTINPUT) {
      // A frame applies typed characters before key presses: one typed after a key press
      // (a character after BackSpace) must come a frame later.
      if (keyPressed) break;
      Io.AddInputCharactersUTF8(e.text.text);
      typed = true;
    } else if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) {
      const int b = ButtonIndex(e.button.button);
      if (b < 0) continue;
      if (buttonsChanged[b] || typed || keyPressed) break;
      buttonsChanged[b] = buttonChanged = true;
      FButtons[b] = e.type == SDL_MOUSEBUTTONDOWN;
      Io.MousePos = ImVec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
    } else if (e.type == SDL_MOUSEMOTION) {
      if (buttonChanged) break;  // a press acts where it was made
      Io.MousePos = ImVec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
    } else if (e.type == SDL_MOUSEWHEEL) {
      Io.MouseWheelH += static_cast<float>((e.wheel.x > 0) - (e.wheel.x < 0));
      Io.MouseWheel += static_cast<float>((e.wheel.y > 0) - (e.wheel.y < 0));
    } else if (e.type == SDL_WINDOWEVENT) {
      const bool gained = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
      Io.AddFocusEvent(gained);
      if (!gained) FButtons = {};  // the release will go elsewhere
    }
  }
  for (size_t b = 0; b < FButtons.size(); ++b) Io.MouseDown[b] = FButtons[b];
}
