// What the main window draws over the OpenGL picture with Dear ImGui: the options button at
// the top right with its pop-up menu, and the help panel at the bottom left. The window turns
// the clicks this returns into its commands.
#pragma once

#include <string>

// The lines of the help panel, joined by CR LF, no line break after the last: every key
// command (CommandKeys, app/uCommands.h) is there as "< Name >".
const std::string& HelpText();

inline constexpr float HelpPanelWidth = 320;
inline constexpr float HelpPanelHeight = 500;

// A place in the main window's client area, in pixels.
struct TPanelPlace {
  float Left = 0, Top = 0, Width = 0, Height = 0;
  bool Holds(float X, float Y) const { return X >= Left && X < Left + Width && Y >= Top && Y < Top + Height; }
};
// The help panel in a client area H pixels tall: HelpPanelWidth x HelpPanelHeight at the
// bottom left, as tall as the window where that is less. Drawing and input both go by it.
TPanelPlace HelpPanelPlace(int H);

struct TOverlayState {
  bool HelpVisible = false;
  bool UseJoystickChecked = false;  // the menu item's own check mark
  bool MenuOpen = false;            // the options menu, as last drawn
  bool CloseMenu = false;           // asks the next frame to close the menu
  bool HelpScrolls = false;         // the help text did not fit its panel, as last drawn
};

// What lies under a point of the main window's client area, from the panels' places as they
// are now: the GUI's own hover flag is a frame old, and a press right after the pointer left
// a panel must reach the camera.
enum class TPanel { None, Options, Help, Adv };
TPanel PanelAt(const TOverlayState& State, bool AdvVisible, int W, int H, int X, int Y);
// Whether the wheel over Panel scrolls it rather than the camera.
bool PanelScrolls(const TOverlayState& State, TPanel Panel);

// What the user chose in this frame.
struct TOverlayClicks {
  bool UseJoystick = false;  // the check mark has already been flipped
  bool Help = false;
  bool About = false;
  bool MoreProducts = false;
};

// Tooltip colours and the light look of the panels; once per ImGui context.
void StyleOverlay();
// Draws into the current ImGui frame of the main window (client size W x H).
TOverlayClicks DrawOverlay(TOverlayState& State, int W, int H);
