// Drawing of the "Effect settings" window with Dear ImGui. The program creates the window
// (SettingsClientWidth x SettingsClientHeight, fixed size) and one ImGui context for it;
// Draw fills that context's whole display with the form's controls at fixed positions.
#pragma once

#include <string>

#include "settings/uSettingsForm.h"

inline constexpr const char* SettingsWindowTitle = "Effect settings";
inline constexpr int SettingsClientWidth = 200;
inline constexpr int SettingsClientHeight = 550;

// The window's place when shown: 10 pixels right of the main window, 5 below its top.
void SettingsWindowPlace(int MainLeft, int MainTop, int MainWidth, int& Left, int& Top);

// The light look of a small tool window (grey background, pale tooltips, a small
// proportional font); call once after creating the window's ImGui context, before its first
// frame.
void SetupSettingsStyle();

// The page opened by the "1 million particles" button.
std::string DemoVideoUrl();

class TSettingsWindow {
 public:
  explicit TSettingsWindow(TSettingsForm& Form) : FForm(Form) {}
  // One frame of the window, between ImGui::NewFrame and ImGui::Render of its context.
  void Draw();

 private:
  void DrawEffectType();
  void DrawPositionAndVelocity();
  void DrawExpansion();
  void DrawTracks();
  void DrawColor();
  void DrawColorDialog();
  void DrawDemoGroup();
  void DrawSpecialDemo();
  void DemoBtClick();

  TSettingsForm& FForm;
  float FDialogColor[3] = {0, 0, 0};  // the colour chooser's working colour
};
