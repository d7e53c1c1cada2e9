#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/uCommands.h"
#include "app/uOverlay.h"
#include "camera/uCamera.h"
#include "platform/uMessages.h"
#include "platform/uMsgBox.h"
#include "platform/uResources.h"
#include "scene/uWork.h"

namespace {

// The main window's objects without a window: a camera, a scene, and hooks that record.
struct CommandFixture : ::testing::Test {
  cCamera Camera;
  std::vector<uint32_t> Posted;
  cWork Scene{Camera.Ctrl, Camera.FixedCam, [this](uint32_t Msg) { Posted.push_back(Msg); }};
  std::vector<std::string> Calls;
  std::string RouteFile = ::testing::TempDir() + "sparkfall_cmd_route_" + std::to_string(getpid()) + ".txt";
  TCommandTarget Target{
      .Camera = Camera,
      .Scene = &Scene,
      .ParticMan = ParticMan,
      .RouteFile = RouteFile,
      .PressPlay = [this] { Calls.push_back("play"); },
      .ShowAbout = [this] { Calls.push_back("about"); },
      .ToggleHelp = [this] { Calls.push_back("help"); },
      .ShowMoreProducts = [this] { Calls.push_back("more"); },
      .ToggleLight = [this](uint8_t Slot) { Calls.push_back("light" + std::to_string(Slot)); },
      .ToggleWireFrame = [this] { Calls.push_back("wire"); },
  };
  TMsgBoxHandler OldBox = SetMessageBoxHandler([this](const std::string&, const std::string& Text, TMsgIcon) {
    Calls.push_back("box: " + Text);
  });

  CommandFixture() {
    Camera.Init({{0, -2000, 500}, -8, 0, 300}, {{1500, 1500, 500}, -11, 225, 300});
  }
  ~CommandFixture() override {
    SetMessageBoxHandler(OldBox);
    std::remove(RouteFile.c_str());
  }
  void Key(TKey K) { FormKeyDown(Target, K, 0); }
};

TEST(Commands, KeyTable) {
  const std::pair<TKey, TCommand> table[] = {
      {VK_RETURN, TCommand::PressPlay}, {VK_SPACE, TCommand::PressPlay}, {VK_HOME, TCommand::About},
      {VK_F2, TCommand::About},         {VK_F1, TCommand::Help},         {VK_F3, TCommand::MoreProducts},
      {'C', TCommand::SwitchCamera},    {'J', TCommand::SwitchJoystick}, {'K', TCommand::SwitchRoomLight},
      {'L', TCommand::SwitchCameraLight}, {'O', TCommand::StepOnce},     {'P', TCommand::SwitchPause},
      {'R', TCommand::ResetCamera},     {'W', TCommand::SwitchWireFrame}, {VK_F4, TCommand::LoadRoute},
      {VK_F5, TCommand::PlayRoute},     {VK_F6, TCommand::PauseRoute},   {VK_F7, TCommand::ShowRoute},
      {VK_F8, TCommand::AddRoutePoint}, {VK_UP, TCommand::None},         {'A', TCommand::None},
      {0, TCommand::None}};
  for (auto [key, command] : table) EXPECT_EQ(CommandForKey(key), command) << key;
}

TEST_F(CommandFixture, PlayOnlyWhileNoEffectRuns) {
  Key(VK_RETURN);
  EXPECT_EQ(Calls, (std::vector<std::string>{"play"}));
  TEffDef def;
  def.PartNumber = 10;
  def.PartLife = 1000;
  ParticMan->CreateEffect(def);
  Key(VK_SPACE);
  Key(VK_RETURN);
  EXPECT_EQ(Calls.size(), 1u);  // running: nothing more
}

TEST_F(CommandFixture, HooksForWindowsAndOpenGL) {
  for (TKey k : {TKey(VK_HOME), TKey(VK_F2), TKey(VK_F1), TKey(VK_F3), TKey('K'), TKey('L'), TKey('W')}) Key(k);
  EXPECT_EQ(Calls, (std::vector<std::string>{"about", "about", "help", "more", "light0", "light1", "wire"}));
}

TEST_F(CommandFixture, ArrowKeysReachTheCameraFirst) {
  Key(VK_UP);
  EXPECT_TRUE(Camera.Ctrl.KeyUp);
  Key('R');  // reset clears the control state again
  EXPECT_FALSE(Camera.Ctrl.KeyUp);
}

TEST_F(CommandFixture, CameraSwitches) {
  Key('C');
  EXPECT_TRUE(Camera.FixedCam);
  Key('C');
  EXPECT_FALSE(Camera.FixedCam);
  Key('J');
  EXPECT_TRUE(Camera.Joy.Enabled);
  Camera.Src.X = 77;
  Key('R');
  EXPECT_EQ(Camera.Src.X, 0);
}

TEST_F(CommandFixture, PauseAndSingleStep) {
  Key('O');
  EXPECT_TRUE(Scene.Pause);
  EXPECT_EQ(Scene.TickCount(), 1);
  Key('O');
  EXPECT_EQ(Scene.TickCount(), 2);
  Scene.Update();  // a timer tick while paused changes nothing
  EXPECT_EQ(Scene.TickCount(), 2);
  Key('P');
  EXPECT_FALSE(Scene.Pause);
  Scene.Update();
  EXPECT_EQ(Scene.TickCount(), 3);
}

TEST_F(CommandFixture, RouteKeys) {
  Key(VK_F4);  // no file yet: the built-in route is written, then loaded
  ASSERT_TRUE(Camera.Route.has_value());
  EXPECT_EQ(Camera.Route->size(), 18u);
  EXPECT_TRUE(Camera.RouteLoaded);
  std::ifstream in(RouteFile, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const TResource res = FindResource("BINARY", "RouteFile");
  EXPECT_EQ(bytes.str(), std::string(reinterpret_cast<const char*>(res.Data), res.Size));

  Key(VK_F5);
  EXPECT_TRUE(Camera.RoutePlaying);
  Key(VK_F6);
  EXPECT_FALSE(Camera.RoutePlaying);
  Key(VK_F7);
  EXPECT_TRUE(Camera.RouteDisplay);
  Key(VK_F8);  // appended to the file, the loaded route unchanged
  EXPECT_EQ(Camera.Route->size(), 18u);
  Key(VK_F4);  // the file exists now: loaded as it is, 19 checkpoints
  EXPECT_EQ(Camera.Route->size(), 19u);
  EXPECT_EQ(Camera.Route->back().Name, "19");
}

TEST(Overlay, HelpTextHasItsThirtyTwoLines) {
  const std::string& text = HelpText();
  size_t lines = 1;
  for (size_t p = text.find("\r\n"); p != std::string::npos; p = text.find("\r\n", p + 2)) ++lines;
  EXPECT_EQ(lines, 32u);
  EXPECT_TRUE(text.starts_with("Supported controls: Keyboard, Mouse and Joystick (optional).\r\n\r\n- KEYBOARD:"));
  EXPECT_TRUE(text.ends_with("Throttle (Z): controls the forward speed.\r\nPoint of vision (POV): controls the hading and tilt."));
}

}  // namespace
