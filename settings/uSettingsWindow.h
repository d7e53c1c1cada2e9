// Drawing of the "Effect settings" window with Dear ImGui. The program creates the window
// (SettingsClientWidth x SettingsClientHeight, fixed size) and one ImGui context for it;
// Draw fills that context's whole display with the form's controls at fixed positions.
#pragma once

#include <string>
#include <vector>

#include "settings/uSettingsForm.h"

inline constexpr const char* SettingsWindowTitle = "Effect settings";
inline constexpr int SettingsClientWidth = 200;
inline constexpr int SettingsClientHeight = 580;

struct TScreenRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};
// The window's place beside the main window: 10 pixels right of it, 5 below its top; moved
// left and up as far as needed to stay on Display (the usable part of the main window's
// display; an empty one is not looked at). Moved over the main window, it keeps below the
// options button.
void SettingsWindowPlace(const TScreenRect& Main, const TScreenRect& Display, int& Left, int& Top);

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
  // Frames for which the window's keys should wait after the last Draw, because it moved the
  // keyboard focus (to a dialog's field, to a field to correct) and a field takes typing only
  // from the second frame after the one that asks; 0 when it did not. Reading it clears it.
  int TakeKeysHeld();

 private:
  void FocusNextItem();
  bool Edit(float X, float Y, const char* Id, TTextField Field, const char* Placeholder, const char* HintText);
  void DrawEffectType();
  void DrawPositionAndVelocity();
  void DrawExpansion();
  void DrawTracks();
  void DrawColor();
  void DrawColorDialog();
  void DrawDemoGroup();
  void DrawSpecialDemo();
  void DemoBtClick();
  void DrawEffectFiles();
  void DrawSaveDialog();
  bool DrawReplaceQuestion();
  void DrawLoadDialog();

  TSettingsForm& FForm;
  float FDialogColor[3] = {0, 0, 0};  // the colour chooser's working colour
  std::vector<std::string> FSavedNames;  // read when a dialog of the saved effects opens
  std::string FSaveName;                 // the save dialog's name field
  int FLoadChoice = -1;                  // the load dialog's pick, -1 for none
  int FKeysHeld = 0;
  TTextField FFocusing = nullptr;  // an edit field given the keyboard, until it has it
  bool FFocusName = false;         // the save dialog's name field is to take the keyboard
};
