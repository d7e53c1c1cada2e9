/*
 * Builds the program's title and main window caption, and draws the about box and the centred
 * panel of other products with ImGui. Every shown text is decoded from a constant of this file at
 * the moment it is needed, never kept decoded. TAboutBox turns Show and Close requests into ImGui
 * popup calls at its next Draw, which must run inside a frame of the main window's ImGui context.
 * FOpen records whether the modal was open at the last Draw.
 */
#include "app/uAbout.h"

#include <imgui.h>

#include <array>

#include "platform/uUrl.h"

namespace {

constexpr const char* TitleCode = "yIu7SKAKEsn5";                // the program's name
constexpr const char* SubtitleCode = "yt3GOthN9tD6RthBRtYMSKjf9l";  // the caption's second text
constexpr const char* VersionCode = "DKDGSghf9-knvNkBbk";
constexpr const char* AboutLineCode =
    "yKD79mxLXsxhR4u7SZ2JEgnhR4uUrHqJEIbdRtD0StnfSghf9ZbMEseoRtCfOseLEshBSGu-9IDBEghBCGuLX4TfOsOURtYMSKjf910";
constexpr const char* AdvHeadingCode = "QsjGC1u69s359muoCsxfSGuKSKjAR42UC1u6EsxhR42hEsL";
constexpr std::array<const char*, 4> AdvProductCodes = {
    "24TJCZ2I9gjoRmLMOg3gCHbMSKjNXghBCGu7R4T7CZlM9gEMEIT7OtD6",
    "Qt3BOtDG9KC5r1kARtYMSIO7SKLMOt77OmuK9gn59IO6RtYM9sjgXseZRtnJCg7L",
    "ytD-EKnhCK359mkAR4q79KlMEseoR4qL9gehSGuc9IDGXseZRt2fOg0ME1u69tjcCl",
    "yKh-EKjBOghBCmkARtq59I2URtC5EsO6RthBRtYMCID6O4oMEgjxSZ2eEHTo",
};

// The codes are constants of this file; a test decodes every one, so an empty text here can
// only mean a broken build, and the window still opens.
std::string Decoded(const char* Code) { return DecodeText(Code).value_or(std::string()); }

// Half the current window's spare width goes left of the text: in a 300-wide box, text 100 wide
// starts at x 100.
void CenteredText(const std::string& Text) {
  ImGui::SetCursorPosX((ImGui::GetWindowWidth() - ImGui::CalcTextSize(Text.c_str()).x) * 0.5f);
  ImGui::TextUnformatted(Text.c_str());
}

}  // namespace

std::string AppTitle() { return Decoded(TitleCode); }

std::string MainWindowCaption() { return AppTitle() + "  -  " + Decoded(SubtitleCode); }

void TAboutBox::Draw() {
  // OpenPopup and BeginPopupModal must get the same id string for a Show request to open this
  // modal.
  const std::string popupId = "About " + AppTitle();
  if (FShowRequested) {
    ImGui::OpenPopup(popupId.c_str());
    FShowRequested = false;
  }
  // A height of 0 lets ImGui fit the box's height to its content while the width stays 300.
  ImGui::SetNextWindowSize(ImVec2(300, 0));
  FOpen = ImGui::BeginPopupModal(popupId.c_str(), nullptr, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings);
  // A close asked for while the box is not open is dropped here, so it cannot close a box opened
  // later.
  if (!FOpen) {
    FCloseRequested = false;
    return;
  }
  if (FCloseRequested) {
    ImGui::CloseCurrentPopup();
    FCloseRequested = false;
  }
  // Only the title is drawn at 1.5 times the font size; the scale goes back before the version
  // line.
  ImGui::SetWindowFontScale(1.5f);
  CenteredText(AppTitle());
  ImGui::SetWindowFontScale(1.0f);
  CenteredText(Decoded(VersionCode));
  ImGui::Spacing();
  ImGui::TextWrapped("%s", Decoded(AboutLineCode).c_str());
  ImGui::Spacing();
  // Centres the 80-wide button: in the 300-wide box it starts at x 110.
  ImGui::SetCursorPosX((ImGui::GetWindowWidth() - 80) * 0.5f);
  if (ImGui::Button("Close", ImVec2(80, 0))) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

void TAdvPanel::Draw(float ClientWidth, float ClientHeight) {
  if (!Visible) return;
  // The 0.5 pivot puts the panel's centre on the client area's centre, and ImGuiCond_Always places
  // it again every frame, so it follows a resize.
  ImGui::SetNextWindowPos(ImVec2(ClientWidth * 0.5f, ClientHeight * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(Width, Height), ImGuiCond_Always);
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_NoScrollbar;
  if (ImGui::Begin("##AdvPanel", nullptr, flags)) {
    ImGui::TextUnformatted(Decoded(AdvHeadingCode).c_str());
    ImGui::Separator();
    for (const char* code : AdvProductCodes) ImGui::BulletText("%s", Decoded(code).c_str());
    // Leaves 8 pixels right of and below the 80 x 22 button: at 400 x 200 it starts at (312, 170).
    ImGui::SetCursorPos(ImVec2(Width - 88, Height - 30));
    if (ImGui::Button("Close", ImVec2(80, 22))) Visible = false;
  }
  // End is called whatever Begin returned, as ImGui requires.
  ImGui::End();
}
