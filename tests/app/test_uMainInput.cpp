#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "app/uMainInput.h"
#include "app/uOverlay.h"
#include "tests/app/GuiHarness.h"

namespace {

// The panels' places in an 800 x 600 window: the advertisement panel centred, 400 x 200; the
// help panel where it is drawn (HelpPanelPlace); the options button at the top right.
TEST(MainInput, PanelAtFindsTheFrontmostPanel) {
  TOverlayState helpShown;
  helpShown.HelpVisible = true;
  const TPanelPlace help = HelpPanelPlace(600);
  const int left = static_cast<int>(help.Left), top = static_cast<int>(help.Top);
  const int right = static_cast<int>(help.Left + help.Width) - 1, bottom = static_cast<int>(help.Top + help.Height) - 1;
  ASSERT_GT(help.Width, 0);
  ASSERT_EQ(bottom, 599);  // kept at the bottom
  ASSERT_EQ(left, 0);
  struct TCase {
    bool Help, Adv;
    int X, Y;
    TPanel Want;
  };
  for (const TCase c : {TCase{false, false, 400, 300, TPanel::None},
                        {false, true, 400, 300, TPanel::Adv},
                        {false, true, 200, 200, TPanel::Adv},     // its top left corner
                        {false, true, 199, 200, TPanel::None},    // just left of it
                        {true, true, 250, 300, TPanel::Adv},      // in front of the help panel
                        {true, false, left, top, TPanel::Help},   // the corners of the help panel
                        {true, false, right, top, TPanel::Help},  // (its close button)
                        {true, false, right, bottom, TPanel::Help},
                        {true, false, right + 1, bottom, TPanel::None},
                        {true, false, left, top - 1, TPanel::None},
                        {false, false, left, bottom, TPanel::None},  // hidden
                        {false, false, 780, 20, TPanel::Options},
                        {false, false, 780, 40, TPanel::None}}) {
    const TOverlayState state = c.Help ? helpShown : TOverlayState{};
    EXPECT_EQ(PanelAt(state, c.Adv, 800, 600, c.X, c.Y), c.Want) << c.X << "," << c.Y;
  }
  helpShown.HelpScrolls = true;
  EXPECT_TRUE(PanelScrolls(helpShown, TPanel::Help));
  EXPECT_FALSE(PanelScrolls(helpShown, TPanel::Adv));
  EXPECT_FALSE(PanelScrolls(TOverlayState{}, TPanel::Help));
}

// The help panel is drawn where input looks for it, at the bottom left, and its lines wrap
// within what the scroll bar leaves of it.
TEST(MainInput, TheHelpPanelIsDrawnWhereInputLooksForIt) {
  for (int h : {600, 400}) {
    SCOPED_TRACE(h);
    ImGuiContext* gui = HeadlessGui(800, static_cast<float>(h));
    TOverlayState state;
    state.HelpVisible = true;
    for (int frame = 0; frame < 3; ++frame) {  // sizes settle over a frame or two
      ImGui::NewFrame();
      DrawOverlay(state, 800, h);
      ImGui::Render();
    }
    const TPanelPlace place = HelpPanelPlace(h);
    const ImGuiWindow* panel = ImGui::FindWindowByName("HelpPanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Pos.x, place.Left);
    EXPECT_EQ(panel->Pos.y, place.Top);
    EXPECT_EQ(panel->Size.x, place.Width);
    EXPECT_EQ(panel->Size.y, place.Height);
    EXPECT_EQ(place.Top + place.Height, static_cast<float>(h));
    EXPECT_LE(place.Height, HelpPanelHeight);
    EXPECT_TRUE(state.HelpScrolls);  // the text is longer than the panel
    ASSERT_EQ(panel->DC.ChildWindows.Size, 1);
    const ImGuiWindow* text = panel->DC.ChildWindows[0];
    EXPECT_TRUE(text->ScrollbarY);
    EXPECT_LE(text->ContentSize.x, text->ContentRegionRect.GetWidth());
    ImGui::DestroyContext(gui);
  }
}

// What each kind of input reaches with the About box, the menu or a panel in the way.
TEST(MainInput, ModalsKeepInputAndPanelsTakeOnlyWhatIsOverThem) {
  struct TCase {
    const char* Name;
    TGuiOver Gui;
    TEscapeCloses Escape;
    bool Keys;           // a key press reaches the scene
    TMouseOwner Press;
    bool Hover;          // a motion with no button held reaches the camera
    bool Wheel;
  };
  const TCase cases[] = {
      {"nothing", {}, TEscapeCloses::Panels, true, TMouseOwner::Camera, true, true},
      {"About", {true, false}, TEscapeCloses::About, false, TMouseOwner::Gui, true, false},
      {"About over the menu", {true, true}, TEscapeCloses::About, false, TMouseOwner::Gui, true, false},
      {"menu", {false, true}, TEscapeCloses::Menu, false, TMouseOwner::Gui, true, false},
      {"over help", {false, false, TPanel::Help, false}, TEscapeCloses::Panels, true, TMouseOwner::Gui, false, true},
      {"over help that scrolls", {false, false, TPanel::Help, true}, TEscapeCloses::Panels, true, TMouseOwner::Gui,
       false, false},
      {"over the advertisement", {false, false, TPanel::Adv, false}, TEscapeCloses::Panels, true, TMouseOwner::Gui,
       false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(EscapeCloses(c.Gui), c.Escape);
    EXPECT_EQ(KeyReachesScene(c.Gui), c.Keys);
    EXPECT_EQ(PressOwner(c.Gui), c.Press);
    EXPECT_EQ(MotionReachesCamera(c.Gui, TMouseOwner::None), c.Hover);
    EXPECT_EQ(WheelReachesCamera(c.Gui), c.Wheel);
  }
}

// A drag belongs to whoever took its press, wherever the pointer goes.
TEST(MainInput, ADragFollowsItsPress) {
  const TGuiOver overHelp{false, false, TPanel::Help, false};
  EXPECT_TRUE(MotionReachesCamera(overHelp, TMouseOwner::Camera));
  EXPECT_FALSE(MotionReachesCamera(TGuiOver{}, TMouseOwner::Gui));
}

}  // namespace
