// The program's name and caption, the about box and the advertisement panel of the main
// window. Their texts are carried in the program's private encoding (platform/uUrl.h) and
// decoded when shown. Nothing here reads or sends anything about the user's machine.
#pragma once

#include <string>

// The program's name, "Sparkfall".
std::string AppTitle();
// The main window's caption: the title and a second text joined with "  -  ".
std::string MainWindowCaption();

// A modal box with the program's name, a version line and a close button. Draw it every
// frame of the main window's ImGui context; Show opens it at the next Draw.
class TAboutBox {
 public:
  void Show() { FShowRequested = true; }
  // Closes it at the next Draw.
  void Close() { FCloseRequested = true; }
  // Shown, or asked to show: keys then belong to it, not to the scene.
  bool IsOpen() const { return FOpen || FShowRequested; }
  void Draw();

 private:
  bool FShowRequested = false;
  bool FCloseRequested = false;
  bool FOpen = false;
};

// A 400 x 200 panel in the middle of the main window's client area listing other small
// demos of the same team; visible at start, hidden by its own close button, shown again by
// the "More products" command.
class TAdvPanel {
 public:
  static constexpr float Width = 400;
  static constexpr float Height = 200;

  bool Visible = true;
  void Show() { Visible = true; }
  // ClientWidth and ClientHeight: the main window's client area, so the panel stays centred
  // when the window is resized.
  void Draw(float ClientWidth, float ClientHeight);
};
