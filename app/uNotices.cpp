/*
 * Keeps a bounded queue of timed notices, turns each one's age into an opacity on every call to
 * Visible, and draws them as one ImGui window that takes no input, whose background follows the
 * strongest notice.
 */
#include "app/uNotices.h"

#include <imgui.h>

#include <algorithm>

void TNotices::Add(std::string Text, TClock::time_point Now) {
  // Adding a fifth notice drops the oldest, so at most MaxShown are kept.
  FList.push_back({std::move(Text), Now});
  while (FList.size() > MaxShown) FList.pop_front();
}

std::vector<TNotices::TShown> TNotices::Visible(TClock::time_point Now) {
  using Ms = std::chrono::duration<float, std::milli>;
  while (!FList.empty() && Now - FList.front().Since >= ShowFor + FadeFor) FList.pop_front();
  std::vector<TShown> shown;
  for (const TNotice& n : FList) {
    // Negative until ShowFor has passed, so the clamp holds alpha at 1; a notice 3500 ms old gives
    // fading 0.5 and alpha 0.5.
    const float fading = Ms(Now - n.Since - ShowFor).count() / Ms(FadeFor).count();
    shown.push_back({n.Text, std::clamp(1.0f - fading, 0.0f, 1.0f)});
  }
  return shown;
}

void DrawNotices(const std::vector<TNotices::TShown>& Shown, float Left, float W, float H) {
  if (Shown.empty()) return;
  float strongest = 0;
  for (const TNotices::TShown& s : Shown) strongest = std::max(strongest, s.Alpha);
  // Above the read-out line at the bottom of the picture, so that neither hides the other.
  ImGui::SetNextWindowPos(ImVec2((Left + W) / 2, H - 26), ImGuiCond_Always, ImVec2(0.5f, 1));
  // The background fades with the most visible notice instead of vanishing before the text does.
  ImGui::SetNextWindowBgAlpha(0.75f * strongest);
  constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs |
                                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                     ImGuiWindowFlags_NoNav | ImGuiWindowFlags_AlwaysAutoResize;
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.1f, 0.1f, 0.15f, 1));
  ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(0, 0, 0, 0));
  ImGui::Begin("Notices", nullptr, flags);
  for (const TNotices::TShown& s : Shown)
    ImGui::TextColored(ImVec4(1, 1, 0.85f, s.Alpha), "%s", s.Text.c_str());
  ImGui::End();
  // Pops both colours pushed above.
  ImGui::PopStyleColor(2);
}
