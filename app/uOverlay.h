// What the main window draws over the OpenGL picture with Dear ImGui: the options button at
// the top right with its pop-up menu, and the help panel at the bottom left. The window turns
// the clicks this returns into its commands.
#pragma once

#include <string>

// The lines of the help panel, joined by CR LF, no line break after the last: every key
// command (CommandKeys, app/uCommands.h) is there as "< Name >".
const std::string& HelpText();

inline constexpr float HelpPanelWidth = 320;

struct TOverlayState {
  bool HelpVisible = false;
  bool UseJoystickChecked = false;  // the menu item's own check mark
};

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
