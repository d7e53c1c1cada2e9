/*
 * Draws the options button, its pop-up menu and the help panel in each ImGui frame, returns the
 * frame's clicks in TOverlayClicks, and keeps in TOverlayState what carries over between frames:
 * whether help shows, the joystick check mark, whether the menu is open or asked to close, and
 * whether the help text scrolls. PanelAt and HelpPanelPlace repeat the drawn geometry, so input
 * can be routed by where the panels are now. StyleOverlay adds its fonts to the atlas and sets the
 * colours once per context.
 */
#include "app/uOverlay.h"

#include <imgui.h>

#include "platform/uFiles.h"
#include "render/uText.h"

#include <algorithm>
#include <iterator>

namespace {

// One entry for each shown line; empty strings are blank lines between sections, and HelpText
// joins these same lines, so the panel and the text stay alike.
const char* const HelpLines[] = {
    "Supported controls: Keyboard, Mouse and Joystick (optional).",
    "",
    "- KEYBOARD:",
    "Arrow keys < up / dw / lf / rg >: controls the horizontal movement.",
    "< Enter > or < Space >: Play the effect set in Effect settings.",
    "< Delete >: Clear every particle and end the effect.",
    "< C >: Switch between user and fixed camera.",
    "< R >: Reset position and direction of the user.",
    "< L > / < K >: Turn ON/OFF camera / ambient light.",
    "< W > / < J >: Turn ON/OFF wire frame / joystick.",
    "< P > / < O >: Pause/Resume, step by step animation.",
    "< F1 >: This help.",
    "< F2 > or < Home >: About.",
    "< F3 >: More products.",
    "< F4 >: Load camera route from file (Route.txt).",
    "< F5 >: Play camera route.",
    "< F6 >: Pause/resume route animation.",
    "< F7 >: Show/hide route checkpoints.",
    "< F8 >: Add route checkpoint and save to file (Route.txt).",
    "< F11 >: Full screen on/off.",
    "< F12 >: Save a screenshot (PNG).",
    "< Escape >: Close About or the menu, else this help and More products.",
    "",
    "- MOUSE:",
    "Left click + mouse movement: changes the heading and tilt.",
    "Right click + mouse movement (vertical): changes the altitude.",
    "Mouse wheel: changes the altitude.",
    "",
    "- JOYSTICK (click Options or press J to activate):",
    "Button 1: Play current effect.",
    "Button 2: Switch between fixed and user's camera.",
    "Lever forward / backward: controls the frontal movement.",
    "Lever left / right: controls the lateral movement.",
    "Lever + Button 4: controls the heading and tilt.",
    "Lever forward / backward + Button 3: changes the altitude.",
    "Rotation (R): controls the heading.",
    "Throttle (Z): controls the forward speed.",
    "Point of vision (POV): controls the heading and tilt.",
};

// No title bar and no moving, nothing saved to the settings file, and a panel that appears does
// not take the focus.
constexpr ImGuiWindowFlags PanelFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                        ImGuiWindowFlags_NoSavedSettings |
                                        ImGuiWindowFlags_NoFocusOnAppearing;

const ImVec4 Silver(0.75f, 0.75f, 0.75f, 1);
ImFont* TitleFont = nullptr;  // bold face of the panel titles; the default font when missing
const ImVec4 Navy(0, 0, 0.5f, 1);

// Buttons show their hint and a hand cursor.
void Hint(const char* Text) {
  // Acts on the last item submitted, so it must come right after the button it describes.
  if (!ImGui::IsItemHovered()) return;
  ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  ImGui::SetTooltip("%s", Text);
}

bool OptionButton(int W) {
  // A 29 x 28 window 4 px from the right edge and 5 px from the top; PanelAt tests the same
  // rectangle, so the two must change together.
  ImGui::SetNextWindowPos(ImVec2(static_cast<float>(W - 4 - 29), 5));
  ImGui::SetNextWindowSize(ImVec2(29, 28));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, Silver);
  // 3 px of padding on each side of the 23 x 22 button fills the 29 x 28 window exactly.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(3, 3));
  ImGui::Begin("OptionPanel", nullptr, PanelFlags);
  const bool clicked = ImGui::Button("...", ImVec2(23, 22));
  Hint("Options...");
  ImGui::End();
  ImGui::PopStyleVar();
  ImGui::PopStyleColor();
  return clicked;
}

// The pop-up menu opens at the centre of the options button.
void OptionPopup(TOverlayState& State, TOverlayClicks& Clicks, int W) {
  // x = W - 33 + 3 + 11 = W - 19 and y = 5 + 3 + 11 = 19, with integer halves: the button's
  // centre, applied only in the frame the popup appears.
  ImGui::SetNextWindowPos(ImVec2(static_cast<float>(W - 4 - 29 + 3 + 23 / 2), 5 + 3 + 22 / 2),
                          ImGuiCond_Appearing);
  ImGui::PushStyleColor(ImGuiCol_HeaderHovered, ImVec4(0.76f, 0.86f, 1, 1));
  // MenuOpen records whether the popup was drawn in this frame, for the input routing of the
  // frames that follow.
  State.MenuOpen = ImGui::BeginPopup("OptionPopup");
  if (State.MenuOpen) {
    // The close request is acted on here, inside the popup; it is cleared below even when the
    // popup was not open, so an old request cannot close a menu opened later.
    if (State.CloseMenu) ImGui::CloseCurrentPopup();
    // Shows the check mark from State, flips it on a click and reports UseJoystick, so the window
    // only has to act on the new state.
    if (ImGui::MenuItem("Use Joystick", nullptr, State.UseJoystickChecked)) {
      State.UseJoystickChecked = !State.UseJoystickChecked;
      Clicks.UseJoystick = true;
    }
    ImGui::Separator();
    Clicks.Help |= ImGui::MenuItem("Help (F1)", "F1");
    Clicks.About |= ImGui::MenuItem("About...");
    Clicks.MoreProducts |= ImGui::MenuItem("More products");
    ImGui::EndPopup();
  }
  State.CloseMenu = false;
  ImGui::PopStyleColor();
}

// The text scrolls when it is longer than the panel; lines wrap at the edge of what the
// scroll bar leaves.
void HelpPanel(TOverlayState& State, int H) {
  constexpr float TextWidth = 300;
  const TPanelPlace place = HelpPanelPlace(H);
  ImGui::SetNextWindowPos(ImVec2(place.Left, place.Top));
  ImGui::SetNextWindowSize(ImVec2(place.Width, place.Height));
  ImGui::Begin("HelpPanel", nullptr, PanelFlags);
  ImGui::PushStyleColor(ImGuiCol_Text, Navy);
  ImGui::PushFont(TitleFont);
  ImGui::TextUnformatted("Quick help");
  ImGui::PopFont();
  ImGui::PopStyleColor();
  // Places the close button 28 px left of the panel's right edge, on the title's line.
  ImGui::SameLine(place.Width - 28);
  // A transparent button background, so only the x shows.
  ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0, 0, 0, 0));
  if (ImGui::Button("x", ImVec2(20, 20))) State.HelpVisible = false;
  Hint("Close");
  ImGui::PopStyleColor();
  ImGui::Separator();
  // Height 0 fills the rest of the panel, so a short window leaves the text taller than the child,
  // and it scrolls.
  ImGui::BeginChild("HelpLabel", ImVec2(TextWidth, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4, 1));
  // Wrap position 0 wraps at the child's content edge, which moves in when the scroll bar shows.
  ImGui::PushTextWrapPos(0);
  for (const char* line : HelpLines) ImGui::TextUnformatted(line);
  // Read inside the child, so it measures the help text's own scroll range; PanelScrolls uses it
  // until the next draw.
  State.HelpScrolls = ImGui::GetScrollMaxY() > 0;
  ImGui::PopTextWrapPos();
  ImGui::PopStyleVar();
  ImGui::EndChild();
  ImGui::End();
}

}  // namespace

const std::string& HelpText() {
  // Built on the first call and kept; the lines A, "", B give "A\r\n\r\nB".
  static const std::string text = [] {
    std::string t = HelpLines[0];
    for (size_t i = 1; i < std::size(HelpLines); ++i) t += std::string("\r\n") + HelpLines[i];
    return t;
  }();
  return text;
}

void StyleOverlay() {
  // The panels read best in the same proportional face as the picture's own text.
  const std::string regular = DefaultTextFontFile();
  ImFontAtlas& fonts = *ImGui::GetIO().Fonts;
  // With no font file the atlas keeps ImGui's default font, and TitleFont stays null.
  if (!regular.empty()) {
    fonts.AddFontFromFileTTF(regular.c_str(), 12);
    std::string bold = regular;
    // Derives the bold file by replacing the last "Regular" in the path, so "Face-Regular.ttf"
    // becomes "Face-Bold.ttf"; it is used only when that file exists.
    bold.replace(bold.rfind("Regular"), 7, "Bold");
    if (FileExists(bold)) TitleFont = fonts.AddFontFromFileTTF(bold.c_str(), 12);
  }
  ImGuiStyle& style = ImGui::GetStyle();
  // The light theme first, then the overrides below, which it would otherwise reset.
  ImGui::StyleColorsLight(&style);
  style.Colors[ImGuiCol_PopupBg] = ImVec4(228 / 255.f, 231 / 255.f, 237 / 255.f, 1);
  style.WindowRounding = 0;
  style.FrameRounding = 2;
}

TOverlayClicks DrawOverlay(TOverlayState& State, int W, int H) {
  TOverlayClicks clicks;
  // OpenPopup comes before OptionPopup in the same frame, so BeginPopup sees the request at once.
  if (OptionButton(W)) ImGui::OpenPopup("OptionPopup");
  OptionPopup(State, clicks, W);
  if (State.HelpVisible) HelpPanel(State, H);
  return clicks;
}

TPanelPlace HelpPanelPlace(int H) {
  // A negative H counts as 0; H = 300 gives Top 0 and Height 300, and H = 800 gives Top 300 and
  // Height 500.
  const float height = std::min(HelpPanelHeight, static_cast<float>(std::max(H, 0)));
  return {0, static_cast<float>(H) - height, HelpPanelWidth, height};
}

TPanel PanelAt(const TOverlayState& State, bool AdvVisible, int W, int H, int X, int Y) {
  // Half-open rectangles: a point on the right or bottom edge lies outside.
  const auto inside = [X, Y](int Left, int Top, int Width, int Height) {
    return X >= Left && X < Left + Width && Y >= Top && Y < Top + Height;
  };
  // Front to back, as they are drawn over each other.
  if (AdvVisible && inside(W / 2 - 200, H / 2 - 100, 400, 200)) return TPanel::Adv;
  if (State.HelpVisible && HelpPanelPlace(H).Holds(static_cast<float>(X), static_cast<float>(Y)))
    return TPanel::Help;
  // The same rectangle that OptionButton draws.
  if (inside(W - 4 - 29, 5, 29, 28)) return TPanel::Options;
  return TPanel::None;
}

// Only the help panel scrolls, and only when its text overflowed the last time it was drawn.
bool PanelScrolls(const TOverlayState& State, TPanel Panel) { return Panel == TPanel::Help && State.HelpScrolls; }
