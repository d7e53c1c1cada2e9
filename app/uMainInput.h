// Who gets the main window's keys and mouse: the scene's commands and the camera, or the GUI
// drawn over the picture (the About box, the options menu, the help and advertisement
// panels). Plain decisions from what the GUI shows now, so they run in tests without a window.
#pragma once

#include "app/uOverlay.h"

// What of the GUI over the picture takes input now.
struct TGuiOver {
  bool AboutOpen = false;       // the About box, open or asked for
  bool MenuOpen = false;        // the options menu
  TPanel Under = TPanel::None;  // the panel under the pointer (PanelAt)
  bool UnderScrolls = false;    // that panel scrolls with the wheel (PanelScrolls)

  // The About box and the menu keep the keyboard and the mouse to themselves.
  bool Modal() const { return AboutOpen || MenuOpen; }
};

// What Escape closes: the topmost of the About box and the menu, else both panels.
enum class TEscapeCloses { About, Menu, Panels };
TEscapeCloses EscapeCloses(const TGuiOver& Gui);

// Whether a key press other than Escape reaches the scene's commands. Releases always reach
// the camera, so that a key held before the About box opened does not stay down.
bool KeyReachesScene(const TGuiOver& Gui);

// Who takes a press, and the drag and release that follow it; decided where the pointer is
// when the press comes, not by the GUI's hover flag, which is a frame old.
enum class TMouseOwner { None, Camera, Gui };
TMouseOwner PressOwner(const TGuiOver& Gui);
// Whether a motion moves the camera, given who took the press (None: no press held).
bool MotionReachesCamera(const TGuiOver& Gui, TMouseOwner Owner);
// Whether the wheel turns the camera: not over a panel that scrolls, nor behind a modal.
bool WheelReachesCamera(const TGuiOver& Gui);
