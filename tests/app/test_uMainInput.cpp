#include <gtest/gtest.h>

#include <string>

#include "app/uMainInput.h"
#include "app/uOverlay.h"

namespace {

// The panels' places in an 800 x 600 window: the advertisement panel centred, 400 x 200; the
// help panel at the bottom left, 320 x 500; the options button at the top right.
TEST(MainInput, PanelAtFindsTheFrontmostPanel) {
  TOverlayState helpShown;
  helpShown.HelpVisible = true;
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
                        {true, true, 100, 300, TPanel::Help},
                        {true, false, 319, 599, TPanel::Help},    // its bottom right pixel
                        {true, false, 320, 599, TPanel::None},
                        {true, false, 100, 99, TPanel::None},     // above it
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
