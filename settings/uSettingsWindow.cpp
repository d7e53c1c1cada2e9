/*
 * Draws the effect settings form with Dear ImGui, one frame per call to Draw, which fills the
 * whole display with a single undecorated window and places every control at fixed client
 * coordinates. The controls read and write the members of FForm.Fields directly and call the
 * form's handlers (RadioClick, FieldConfirmed, StartBtClick and others) in the frame where the
 * user acts. Each modal dialog is opened by its button and then drawn every frame by its Draw
 * method, which returns at once while the dialog is closed. The replace question is drawn inside
 * the save dialog, so it stacks on top of it. Moves of the keyboard focus go through
 * FocusNextItem, whose frame count the caller collects with TakeKeysHeld.
 */
#include "settings/uSettingsWindow.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/Support.h"

#include "platform/uUrl.h"
#include "render/ogl_sup.h"
#include "render/uText.h"
#include "settings/uPresets.h"

namespace {

constexpr const char* DemoVideoUrlCode = "X42LS4bdvGjhrt3AStnhvKjGCGz";
constexpr const char* ColorDialogId = "Particle color";
constexpr const char* SaveDialogId = "Save effect";
constexpr const char* LoadDialogId = "Load effect";
constexpr const char* ReplaceDialogId = "Replace effect";
// The edit fields in a row start 56 pixels apart (19, 75, 131), so a width of 50 leaves a 6-pixel
// gap between them.
constexpr float EditWidth = 50;
constexpr int OverMainTop = 40;
constexpr float SettingsFontSize = 12;
const ImVec4 DarkBlue(0, 0, 0.5f, 1);

// Positions are local to the window, and Draw sets its padding to zero, so they count from the
// client area's top left.
void At(float X, float Y) { ImGui::SetCursorPos(ImVec2(X, Y)); }

void Label(float X, float Y, const char* Text) {
  At(X, Y);
  ImGui::TextUnformatted(Text);
}

// Ends the text at Right: a text 30 pixels wide with Right at 189 starts at 159.
void RightLabel(float Right, float Y, const std::string& Text) {
  At(Right - ImGui::CalcTextSize(Text.c_str()).x, Y);
  ImGui::TextUnformatted(Text.c_str());
}

// The hovered item's hint, wrapped to the window's width and put above the item (below it
// where there is no room above), so that it covers neither the window's edge nor the next
// row's labels.
void Hint(const char* Text) {
  if (!ImGui::IsItemHovered()) return;
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  // The wrap width is the text's own width unless that would not fit across the display inside the
  // tooltip's padding and 2 spare pixels. A 300-pixel hint on a 200-pixel display wraps at 198
  // less both paddings.
  const float wrap = std::min(ImGui::CalcTextSize(Text).x, display.x - 2 * style.WindowPadding.x - 2);
  const ImVec2 text = ImGui::CalcTextSize(Text, nullptr, false, wrap);
  const ImVec2 size(text.x + 2 * style.WindowPadding.x, text.y + 2 * style.WindowPadding.y);
  const ImVec2 item = ImGui::GetItemRectMin(), itemEnd = ImGui::GetItemRectMax();
  // Pushed left so the tooltip's right edge stays on the display; a tooltip wider than the display
  // starts at 0.
  const float x = std::clamp(item.x, 0.0f, std::max(display.x - size.x, 0.0f));
  // Above the item with a 2-pixel gap when the tooltip fits there, otherwise 2 pixels below the
  // item's bottom.
  const float y = item.y - size.y - 2 >= 0 ? item.y - size.y - 2 : itemEnd.y + 2;
  ImGui::SetNextWindowPos(ImVec2(x, y));
  ImGui::BeginTooltip();
  // The wrap position is in window coordinates, so it is counted from the tooltip's own cursor.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap);
  ImGui::TextUnformatted(Text);
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

// Fires once per press: the false turns off key repeat, so a key held down does not act again each
// frame.
bool KeyPressed(ImGuiKey Key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(Key), false); }

constexpr ImGuiWindowFlags DialogFlags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove;

void HandCursorOnHover() {
  if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
}


// ColorToGl yields the three channels as floats; alpha is always opaque.
ImU32 ImColorOf(uint32_t Color) {
  float r, g, b;
  ColorToGl(Color, r, g, b);
  return ImGui::GetColorU32(ImVec4(r, g, b, 1));
}

// One radio button of a pair; checking it unchecks its partner.
bool Radio(float X, float Y, const char* Caption, bool& Own, bool& Partner) {
  At(X, Y);
  // ImGui reports a click even on the button that is already checked, so the caller's handler also
  // runs in that case.
  const bool clicked = ImGui::RadioButton(Caption, Own);
  HandCursorOnHover();
  if (clicked) {
    Partner = false;
    Own = true;
  }
  return clicked;
}

// A track bar: an integer slider with a tick mark every TickStep positions below it. True when
// the user moved it.
bool Track(float Y, const char* Id, TTrackBar& Bar, int TickStep) {
  // 8 plus 184 ends the slider at 192 in the 200-pixel window.
  constexpr float X = 8, Width = 184;
  At(X, Y);
  ImGui::SetNextItemWidth(Width);
  int position = Bar.Position;
  // The empty format hides the number on the slider. AlwaysClamp keeps even a typed value within
  // Min..Max, and the bar is only told of a position that changed.
  const bool moved = ImGui::SliderInt(Id, &position, Bar.Min, Bar.Max, "", ImGuiSliderFlags_AlwaysClamp);
  if (moved) Bar.SetPosition(position);
  const ImVec2 itemMin = ImGui::GetItemRectMin();
  const ImVec2 itemMax = ImGui::GetItemRectMax();
  // The grab's centre travels over the width less one grab and the slider's 2-pixel grab
  // padding on each side; the ticks follow it.
  const float grab = ImGui::GetStyle().GrabMinSize;
  const float left = itemMin.x + grab * 0.5f + 2;
  // For example, a 184-pixel slider with a 10-pixel grab gives the ticks a span of 170 pixels.
  const float span = (itemMax.x - itemMin.x) - grab - 4;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImU32 tickColor = ImGui::GetColorU32(ImGuiCol_TextDisabled);
  // Max gets a tick only when Max - Min is a multiple of TickStep. With 0..100 and a step of 5
  // there are 21 ticks, and 50 falls at left + span / 2.
  for (int v = Bar.Min; v <= Bar.Max; v += TickStep) {
    // Floored and offset by half a pixel so each 1-pixel tick lands on a single pixel column.
    const float x = std::floor(left + span * (v - Bar.Min) / (Bar.Max - Bar.Min)) + 0.5f;
    draw->AddLine(ImVec2(x, itemMax.y + 1), ImVec2(x, itemMax.y + 4), tickColor);
  }
  return moved;
}

}  // namespace

void SettingsWindowPlace(const TScreenRect& Main, const TScreenRect& Display, int& Left, int& Top) {
  Left = Main.Left + Main.Width + 10;
  Top = Main.Top + 5;
  // With no display size known, the window stays at the default spot without clamping.
  if (Display.Width <= 0 || Display.Height <= 0) return;
  // The clamp to the right edge comes first, and the max with Display.Left wins, so a display
  // narrower than the window keeps the left edge on it. Example: main window at left 100, width
  // 800, on a 1024-wide display gives 910, which is clamped to 824.
  Left = std::max(Display.Left, std::min(Left, Display.Left + Display.Width - SettingsClientWidth));
  // Pushed over the main window, it stays clear of the options button at its top right.
  if (Left < Main.Left + Main.Width) Top = std::max(Top, Main.Top + OverMainTop);
  Top = std::max(Display.Top, std::min(Top, Display.Top + Display.Height - SettingsClientHeight));
}

void SetupSettingsStyle() {
  // A proportional face the size of a small tool window's font; the labels are laid out for
  // it. Without the file ImGui's own font stands in.
  const std::string fontFile = DefaultTextFontFile();
  // The font is added at 12 pixels before the font atlas is built; an empty path keeps the default
  // font.
  if (!fontFile.empty()) ImGui::GetIO().Fonts->AddFontFromFileTTF(fontFile.c_str(), SettingsFontSize);
  ImGuiStyle& style = ImGui::GetStyle();
  ImGui::StyleColorsLight(&style);
  style.WindowRounding = 0;
  style.WindowBorderSize = 0;
  style.FrameBorderSize = 1;
  style.FramePadding = ImVec2(3, 2);
  style.Colors[ImGuiCol_WindowBg] = ImVec4(0.94f, 0.94f, 0.94f, 1);
  style.Colors[ImGuiCol_FrameBg] = ImVec4(1, 1, 1, 1);
  style.Colors[ImGuiCol_PopupBg] = ImVec4(228 / 255.0f, 231 / 255.0f, 237 / 255.0f, 1);
}

// A failed decode yields an empty string, which is then handed to OpenUrl.
std::string DemoVideoUrl() { return DecodeText(DemoVideoUrlCode).value_or(std::string()); }

void TSettingsWindow::Draw() {
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
  // NoSavedSettings keeps the window out of the ini file, and NoBringToFrontOnFocus leaves it at
  // the back of the window order when clicked.
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus;
  // Zero padding is what makes At's coordinates plain client pixels. It is popped only after End,
  // so every control and dialog in between is drawn with it.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  if (ImGui::Begin(SettingsWindowTitle, nullptr, flags)) {
    DrawEffectType();
    DrawPositionAndVelocity();
    DrawExpansion();
    DrawTracks();
    DrawColor();
    At(50, 391);
    // The ### part fixes the button's ID, so its state survives when the form changes its caption.
    if (ImGui::Button((FForm.Fields.StartBtCaption + "###StartBt").c_str(), ImVec2(100, 22))) FForm.StartBtClick();
    DrawDemoGroup();
    DrawSpecialDemo();
    DrawEffectFiles();
  }
  // ImGui requires End even when Begin returns false.
  ImGui::End();
  ImGui::PopStyleVar();
}

void TSettingsWindow::FocusNextItem() {
  ImGui::SetKeyboardFocusHere();
  FKeysHeld = 2;  // the item is made active in the next frame, and takes typing in the one after
}

// Returns the pending count and resets it to 0, so each focus move is reported once.
int TSettingsWindow::TakeKeysHeld() { return std::exchange(FKeysHeld, 0); }

// True when the user confirms the text with Enter. The field the form named in its last
// error takes the keyboard, its text selected.
bool TSettingsWindow::Edit(float X, float Y, const char* Id, TTextField Field, const char* Placeholder,
                           const char* HintText) {
  At(X, Y);
  ImGui::SetNextItemWidth(EditWidth);
  // The form names a field by pointer to member, and a null pointer means none. The request is
  // consumed here, before the input is submitted, because SetKeyboardFocusHere applies to the next
  // item.
  if (FForm.FocusFieldPending == Field) {
    FocusNextItem();
    FForm.FocusFieldPending = nullptr;
    FFocusing = Field;
  }
  // A field keeps its caret where the user last left it, unless told to select it all.
  const ImGuiInputTextFlags flags =
      ImGuiInputTextFlags_EnterReturnsTrue | (FFocusing == Field ? ImGuiInputTextFlags_AutoSelectAll : 0);
  // Returns true only on Enter; ordinary typing changes the string through the std::string
  // overload without returning true.
  const bool entered = ImGui::InputTextWithHint(Id, Placeholder, &(FForm.Fields.*Field), flags);
  // Cleared once the field has the keyboard, so later clicks place the caret instead of selecting
  // everything.
  if (FFocusing == Field && ImGui::IsItemActive()) FFocusing = nullptr;
  if (HintText) Hint(HintText);
  return entered;
}

void TSettingsWindow::DrawEffectType() {
  TSettingsFields& f = FForm.Fields;
  Label(8, 6, "Type of effect");
  if (Radio(28, 26, "Explosion", f.ExplosionRadio, f.FountainRadio)) FForm.RadioClick();
  if (Radio(109, 26, "Fountain", f.FountainRadio, f.ExplosionRadio)) FForm.RadioClick();
}

void TSettingsWindow::DrawPositionAndVelocity() {
  using F = TSettingsFields;
  Label(8, 51, "Initial position (X, Y, Z)");
  // |= evaluates every Edit call, so all three fields are drawn each frame; a short-circuit ||
  // would skip the rest after an Enter.
  bool entered = Edit(19, 70, "##PosXEdit", &F::PosXEdit, "X", "X");
  entered |= Edit(75, 70, "##PosYEdit", &F::PosYEdit, "Y", "Y");
  entered |= Edit(131, 70, "##PosZEdit", &F::PosZEdit, "Z", "Z");
  Label(8, 97, "Initial direction (Yaw, Pitch) and magn.");
  entered |= Edit(19, 116, "##VelXEdit", &F::VelXEdit, "Yaw", "Horizontal rotation (Yaw) (0 to 360)");
  entered |= Edit(75, 116, "##VelYEdit", &F::VelYEdit, "Pitch", "Vertical inclination (Pitch) (-90 to 90)");
  entered |= Edit(131, 116, "##VelZEdit", &F::VelZEdit, "", "Magnitude (0 to 10)");
  // The form is told once per frame, however many fields were confirmed.
  if (entered) FForm.FieldConfirmed();
}

void TSettingsWindow::DrawExpansion() {
  TSettingsFields& f = FForm.Fields;
  Label(8, 143, "Expansion mode");
  if (Radio(22, 163, "Random", f.RandomRadio, f.HomogenRadio)) FForm.RadioClick();
  if (Radio(93, 163, "Homogeneous", f.HomogenRadio, f.RandomRadio)) FForm.RadioClick();
  Label(8, 188, "Particle expansion");
  Label(110, 188, "Particles per sec.");
  using F = TSettingsFields;
  bool entered = Edit(30, 207, "##ExpansionEdit", &F::ExpansionEdit, "", nullptr);
  entered |= Edit(121, 207, "##NumberEdit", &F::NumberEdit, "", nullptr);
  Label(8, 234, "Particle life [ms]");
  Label(110, 234, "Particle size");
  entered |= Edit(30, 253, "##LifeEdit", &F::LifeEdit, "[ms]", nullptr);
  entered |= Edit(121, 253, "##SizeEdit", &F::SizeEdit, "", nullptr);
  if (entered) FForm.FieldConfirmed();
}

void TSettingsWindow::DrawTracks() {
  TSettingsFields& f = FForm.Fields;
  Label(8, 280, "Bounce factor");
  RightLabel(189, 280, TrackLabel(f.BounceTrack));
  // Ticks every 5 positions on the bounce bar and every 3 on the grip bar.
  bool moved = Track(297, "##BounceTrack", f.BounceTrack, 5);
  Label(8, 323, "Grip factor");
  RightLabel(189, 323, TrackLabel(f.GripTrack));
  moved |= Track(342, "##GripTrack", f.GripTrack, 3);
  if (moved) FForm.FieldConfirmed();
}

void TSettingsWindow::DrawColor() {
  TSettingsFields& f = FForm.Fields;
  At(8, 368);
  const ImVec2 size(20, 14);
  // All three mouse buttons open the chooser.
  const bool clicked = ImGui::InvisibleButton(
      "##ColorShape", size,
      ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight | ImGuiButtonFlags_MouseButtonMiddle);
  HandCursorOnHover();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  // The fill and then the border are drawn over the invisible button's rectangle, with the border
  // on top.
  draw->AddRectFilled(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), ImColorOf(f.ColorShape));
  draw->AddRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), ImGui::GetColorU32(ImGuiCol_Border));
  if (clicked) {
    // The chooser starts from the current colour. Cancel never writes back, so ColorShape changes
    // only through OK.
    ColorToGl(f.ColorShape, FDialogColor[0], FDialogColor[1], FDialogColor[2]);
    ImGui::OpenPopup(ColorDialogId);
  }
  Label(34, 368, "Change particle color");
  DrawColorDialog();
}

void TSettingsWindow::DrawColorDialog() {
  // Reset on each opening to the top left at full client width; a height of 0 fits the contents.
  ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_Appearing);
  ImGui::SetNextWindowSize(ImVec2(SettingsClientWidth, 0), ImGuiCond_Appearing);
  if (!ImGui::BeginPopupModal(ColorDialogId, nullptr, DialogFlags)) return;
  ImGui::SetNextItemWidth(SettingsClientWidth - 20);
  ImGui::ColorPicker3("##ColorDialog", FDialogColor, ImGuiColorEditFlags_NoSidePreview);
  if (ImGui::Button("OK", ImVec2(80, 22))) {
    // Converted back to the form's colour value before FieldConfirmed, so the form sees the new
    // colour.
    FForm.Fields.ColorShape = GlToColor(FDialogColor[0], FDialogColor[1], FDialogColor[2]);
    ImGui::CloseCurrentPopup();
    FForm.FieldConfirmed();
  }
  ImGui::SameLine();
  if (ImGui::Button("Cancel", ImVec2(80, 22)) || KeyPressed(ImGuiKey_Escape)) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

void TSettingsWindow::DrawDemoGroup() {
  constexpr float GroupX = 5, GroupY = 422, GroupW = 190, GroupH = 54;
  constexpr const char* Caption = " Demonstration effects ";
  const ImVec2 origin = ImGui::GetWindowPos();
  const float textH = ImGui::GetTextLineHeight();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  // The frame starts half a text line down so the caption sits across its top edge. The draw list
  // works in screen coordinates, hence the window origin is added.
  const ImVec2 frameMin(origin.x + GroupX, origin.y + GroupY + textH * 0.5f);
  draw->AddRect(frameMin, ImVec2(origin.x + GroupX + GroupW, origin.y + GroupY + GroupH),
                ImGui::GetColorU32(ImGuiCol_Border));
  const ImVec2 captionPos(origin.x + GroupX + 6, origin.y + GroupY);
  // A patch of window background behind the caption hides the frame line under it.
  draw->AddRectFilled(captionPos, ImVec2(captionPos.x + ImGui::CalcTextSize(Caption).x, captionPos.y + textH),
                      ImGui::GetColorU32(ImGuiCol_WindowBg));
  draw->AddText(captionPos, ImGui::GetColorU32(ImGuiCol_Text), Caption);

  // Zero frame padding lets a caption fit a 16-pixel-wide button.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, 0));
  for (int tag = 1; tag <= PresetCount; ++tag) {
    // Buttons are 18 pixels apart from x 11: tag 3 starts at 5 + 6 + 36 = 47.
    At(GroupX + 6 + 18 * (tag - 1), GroupY + 19);
    // The tag makes each button's ID unique even if two captions are the same.
    ImGui::PushID(tag);
    if (ImGui::Button(PresetCaption(tag), ImVec2(16, 22))) FForm.StartDemoBtClick(tag);
    Hint(PresetOfTag(tag).Hint);
    if (tag == 1 && FForm.FocusDemoGroupPending) {
      // Keys then reach the demonstration buttons instead of an edit field.
      ImGui::SetFocusID(ImGui::GetItemID(), ImGui::GetCurrentWindow());
      FForm.FocusDemoGroupPending = false;
    }
    ImGui::PopID();
  }
  ImGui::PopStyleVar();
}

void TSettingsWindow::DrawSpecialDemo() {
  At(8, 484);
  ImGui::TextColored(DarkBlue, "Special demonstration");
  At(28, 503);
  if (ImGui::Button("1 million particles\nYouTube video  ", ImVec2(144, 38))) DemoBtClick();
}

void TSettingsWindow::DemoBtClick() {
  // Notice may be unset, and it is used only when OpenUrl reports failure.
  if (!OpenUrl(DemoVideoUrl()) && FForm.Notice)
    FForm.Notice("The web page could not be opened: no program to open it (xdg-open) was found");
}

// The row under the special demonstration: Clear, and the saved effects' two dialogs.
void TSettingsWindow::DrawEffectFiles() {
  constexpr float Y = 549, W = 58, H = 22;
  At(8, Y);
  if (ImGui::Button("Clear", ImVec2(W, H))) FForm.ClearBtClick();
  Hint("Remove every particle and end the effect (Delete)");
  At(71, Y);
  if (ImGui::Button("Save...", ImVec2(W, H))) {
    // The names are read anew at each opening, so a dialog lists what the form holds at that
    // moment.
    FSavedNames = FForm.SavedEffectNames();
    ImGui::OpenPopup(SaveDialogId);
  }
  Hint("Save the settings as an effect of your own");
  At(134, Y);
  if (ImGui::Button("Load...", ImVec2(W, H))) {
    FSavedNames = FForm.SavedEffectNames();
    // The pick is reset because an old index could point past the end of the new list, or at
    // another name.
    FLoadChoice = -1;
    ImGui::OpenPopup(LoadDialogId);
  }
  Hint("Load an effect you saved");
  DrawSaveDialog();
  DrawLoadDialog();
}

// A name typed (or an existing one picked), then Save or Enter; an effect of that name is
// replaced only once the user says so. The name of the last save comes back selected, so
// that typing replaces it.
void TSettingsWindow::DrawSaveDialog() {
  ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_Appearing);
  ImGui::SetNextWindowSize(ImVec2(SettingsClientWidth, 0), ImGuiCond_Appearing);
  if (!ImGui::BeginPopupModal(SaveDialogId, nullptr, DialogFlags)) return;
  ImGui::TextUnformatted("Name of the effect:");
  ImGui::SetNextItemWidth(SettingsClientWidth - 16);
  // The name field takes the keyboard when the dialog opens and after a declined replacement;
  // exchange clears that flag as it is read.
  if (ImGui::IsWindowAppearing() || std::exchange(FFocusName, false)) FocusNextItem();
  // The last saved name is kept in FSaveName and comes back selected, so typing replaces it.
  bool save = ImGui::InputText("##EffectName", &FSaveName,
                               ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
  if (ImGui::BeginListBox("##SavedForSave", ImVec2(SettingsClientWidth - 16, 120))) {
    for (const std::string& name : FSavedNames)
      if (ImGui::Selectable(name.c_str(), name == FSaveName)) FSaveName = name;
    ImGui::EndListBox();
  }
  save |= ImGui::Button("Save", ImVec2(80, 22));
  ImGui::SameLine();
  // Read before the question is drawn: while the question is open, Escape belongs to it and must
  // not also close this dialog.
  const bool asking = ImGui::IsPopupOpen(ReplaceDialogId);
  bool close = ImGui::Button("Cancel", ImVec2(80, 22)) || (!asking && KeyPressed(ImGuiKey_Escape));
  if (save) {
    // A first try never overwrites. Exists asks the question, and Failed leaves the dialog open
    // with the name as typed.
    switch (FForm.SaveEffect(FSaveName, false)) {
      case TSettingsForm::TSaveResult::Saved: close = true; break;
      // Opened while this popup is current, the question stacks on it, which is why it is drawn
      // below before EndPopup.
      case TSettingsForm::TSaveResult::Exists: ImGui::OpenPopup(ReplaceDialogId); break;
      case TSettingsForm::TSaveResult::Failed: break;
    }
  }
  // A confirmed replacement closes the save dialog as well.
  close |= DrawReplaceQuestion();
  if (close) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

// Whether to replace the saved effect named in the save dialog: Replace or Enter, Cancel or
// Escape. True once it has been replaced.
bool TSettingsWindow::DrawReplaceQuestion() {
  ImGui::SetNextWindowPos(ImVec2(0, 40), ImGuiCond_Appearing);
  ImGui::SetNextWindowSize(ImVec2(SettingsClientWidth, 0), ImGuiCond_Appearing);
  if (!ImGui::BeginPopupModal(ReplaceDialogId, nullptr, DialogFlags)) return false;
  ImGui::PushTextWrapPos(SettingsClientWidth - 8);
  ImGui::TextUnformatted(("An effect named " + QuoteField(FSaveName) + " exists already. Replace it?").c_str());
  ImGui::PopTextWrapPos();
  // The Enter that asked the question is not its answer.
  const bool keys = !ImGui::IsWindowAppearing();
  const bool replace = ImGui::Button("Replace", ImVec2(80, 22)) || (keys && KeyPressed(ImGuiKey_Enter));
  ImGui::SameLine();
  bool close = ImGui::Button("Cancel", ImVec2(80, 22)) || (keys && KeyPressed(ImGuiKey_Escape));
  bool replaced = false;
  if (replace) {
    // The question closes whether or not the save succeeded, but only a successful save counts as
    // replaced.
    replaced = FForm.SaveEffect(FSaveName, true) == TSettingsForm::TSaveResult::Saved;
    close = true;
  }
  FFocusName = close && !replaced;  // another name, then
  if (close) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
  return replaced;
}

// The saved effects to pick from; a double click or Load takes the one picked.
void TSettingsWindow::DrawLoadDialog() {
  ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_Appearing);
  ImGui::SetNextWindowSize(ImVec2(SettingsClientWidth, 0), ImGuiCond_Appearing);
  if (!ImGui::BeginPopupModal(LoadDialogId, nullptr, DialogFlags)) return;
  bool load = false;
  // With no names, FLoadChoice stays -1, so Load does nothing.
  if (FSavedNames.empty()) ImGui::TextUnformatted("No effect has been saved yet.");
  if (ImGui::BeginListBox("##SavedForLoad", ImVec2(SettingsClientWidth - 16, 160))) {
    for (int i = 0; i < static_cast<int>(FSavedNames.size()); ++i) {
      // The Selectable returns true on each click of a double click; the second click, seen as a
      // double click, loads the pick.
      if (ImGui::Selectable(FSavedNames[i].c_str(), i == FLoadChoice, ImGuiSelectableFlags_AllowDoubleClick)) {
        FLoadChoice = i;
        load |= ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
      }
    }
    ImGui::EndListBox();
  }
  load |= ImGui::Button("Load", ImVec2(80, 22));
  ImGui::SameLine();
  if (ImGui::Button("Cancel", ImVec2(80, 22)) || KeyPressed(ImGuiKey_Escape)) ImGui::CloseCurrentPopup();
  // The dialog closes only when the form loads the effect; a failed load leaves it open with the
  // pick kept.
  if (load && FLoadChoice >= 0 && FForm.LoadEffect(FSavedNames[FLoadChoice])) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}
