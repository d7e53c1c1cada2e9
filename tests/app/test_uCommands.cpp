/*
 * Tests the command layer: the key-to-command table, FormKeyDown sending a key to the
 * TCommandTarget hooks, the camera and scene it changes, the route-file keys, and the help text
 * against the README. CommandFixture wires a real camera and scene; the window hooks and the
 * message-box handler record into Calls, and notices go to Notices, so each test checks what was
 * asked for and in what order. The fixture swaps in its own message-box handler on construction
 * and puts the old one back on destruction, removing the route file as well. The route file's name
 * holds the process id, so parallel runs do not share it.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cctype>
#include <filesystem>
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
  // Declared before Scene, so Camera.Ctrl and Camera.FixedCam exist when Scene is built from them.
  cCamera Camera;
  std::vector<uint32_t> Posted;
  cWork Scene{Camera.Ctrl, Camera.FixedCam, [this](uint32_t Msg) { Posted.push_back(Msg); }};
  std::vector<std::string> Calls;
  // The pid in the name keeps test processes running at once off each other's route file.
  std::string RouteFile = ::testing::TempDir() + "sparkfall_cmd_route_" + std::to_string(getpid()) + ".txt";
  // The hooks only record; Notices is declared after Target, which is fine because the lambdas
  // read it through this, and only when a key is handled.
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
      .ClearEffect = [this] { Calls.push_back("clear"); },
      .ToggleFullScreen = [this] { Calls.push_back("full"); },
      .Screenshot = [this] { Calls.push_back("shot"); },
      .Notice = [this](const std::string& Text) { Notices.push_back(Text); },
  };
  std::vector<std::string> Notices;
  // SetMessageBoxHandler returns the handler it replaces, kept here for the destructor; a box
  // shows up in Calls as "box: " and its text.
  TMsgBoxHandler OldBox = SetMessageBoxHandler([this](const std::string&, const std::string& Text, TMsgIcon) {
    Calls.push_back("box: " + Text);
  });

  CommandFixture() {
    Camera.Init({{0, -2000, 500}, -8, 0, 300}, {{1500, 1500, 500}, -11, 225, 300});
  }
  // The previous handler is restored so later tests do not record into this fixture once it is
  // gone.
  ~CommandFixture() override {
    SetMessageBoxHandler(OldBox);
    std::remove(RouteFile.c_str());
  }
  void Key(TKey K) { FormKeyDown(Target, K, 0); }
};

// Keys with no command, such as an arrow, 'A' or 0, must map to None.
TEST(Commands, KeyTable) {
  const std::pair<TKey, TCommand> table[] = {
      {VK_RETURN, TCommand::PressPlay}, {VK_SPACE, TCommand::PressPlay}, {VK_HOME, TCommand::About},
      {VK_F2, TCommand::About},         {VK_F1, TCommand::Help},         {VK_F3, TCommand::MoreProducts},
      {'C', TCommand::SwitchCamera},    {'J', TCommand::SwitchJoystick}, {'K', TCommand::SwitchRoomLight},
      {'L', TCommand::SwitchCameraLight}, {'O', TCommand::StepOnce},     {'P', TCommand::SwitchPause},
      {'R', TCommand::ResetCamera},     {'W', TCommand::SwitchWireFrame}, {VK_F4, TCommand::LoadRoute},
      {VK_F5, TCommand::PlayRoute},     {VK_F6, TCommand::PauseRoute},   {VK_F7, TCommand::ShowRoute},
      {VK_F8, TCommand::AddRoutePoint}, {VK_DELETE, TCommand::ClearEffect}, {VK_F11, TCommand::FullScreen},
      {VK_F12, TCommand::Screenshot},   {VK_UP, TCommand::None},         {'A', TCommand::None},
      {0, TCommand::None}};
  for (auto [key, command] : table) EXPECT_EQ(CommandForKey(key), command) << key;
}

// ParticMan is shared, so an effect created here runs until something clears it; while it runs,
// neither Space nor Return calls PressPlay.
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

// 'K' and 'L' reach the same ToggleLight hook with slots 0 and 1.
TEST_F(CommandFixture, HooksForWindowsAndOpenGL) {
  for (TKey k : {TKey(VK_HOME), TKey(VK_F2), TKey(VK_F1), TKey(VK_F3), TKey('K'), TKey('L'), TKey('W'),
                 TKey(VK_DELETE), TKey(VK_F11), TKey(VK_F12)})
    Key(k);
  EXPECT_EQ(Calls, (std::vector<std::string>{"about", "about", "help", "more", "light0", "light1", "wire", "clear",
                                             "full", "shot"}));
}

// Up has no command in the table, yet FormKeyDown still sets the camera's key state; 'R' clears it
// again.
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

// 'O' pauses and advances one tick each time; a scene Update while paused leaves the count alone,
// and one after 'P' ticks again.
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

// The written file must match the built-in "RouteFile" resource byte for byte.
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
  // F8 writes only to the file, so the route already in memory stays at 18 until F4 reads the file
  // again.
  Key(VK_F8);  // appended to the file, the loaded route unchanged
  EXPECT_EQ(Camera.Route->size(), 18u);
  Key(VK_F4);  // the file exists now: loaded as it is, 19 checkpoints
  EXPECT_EQ(Camera.Route->size(), 19u);
  EXPECT_EQ(Camera.Route->back().Name, "19");
  // Each route action gives one notice, in the order the keys were pressed.
  EXPECT_EQ(Notices, (std::vector<std::string>{"Route file written: " + RouteFile, "Route loaded: 18 checkpoints",
                                               "Checkpoint 19 added to " + RouteFile, "Route loaded: 19 checkpoints"}));
}

TEST_F(CommandFixture, OneCheckpointIsCountedInTheSingular) {
  Key(VK_F8);  // no file yet: a route of one checkpoint
  Key(VK_F4);
  EXPECT_EQ(Notices, (std::vector<std::string>{"Checkpoint 1 added to " + RouteFile, "Route loaded: 1 checkpoint"}));
}

// A line the route reader refuses: F4 leaves no route loaded.
TEST_F(CommandFixture, RouteFailuresGiveNoNotice) {
  std::ofstream(RouteFile) << "not a route line\n";
  Key(VK_F4);
  EXPECT_FALSE(Camera.RouteLoaded);
  // RouteFile is a regular file now, so no folder can be made under it.
  Target.RouteFile = RouteFile + "/Route.txt";  // its folder cannot be made: a file is in the way
  Key(VK_F8);
  // Two message boxes, one for each failure, and neither gives a notice.
  EXPECT_EQ(Calls.size(), 2u);  // both errors shown
  EXPECT_TRUE(Notices.empty());
}

// In a fresh home the user's data folder is not there yet: the first F4 or F8 makes it.
TEST_F(CommandFixture, RouteFolderIsMadeOnFirstUse) {
  const std::string home = RouteFile + ".home/";
  // The home is removed before each key, so F8 and F4 each meet a missing folder.
  for (TKey key : {VK_F8, VK_F4}) {
    std::filesystem::remove_all(home);
    Target.RouteFile = home + ".local/share/sparkfall/Route.txt";
    Key(key);
    EXPECT_TRUE(std::filesystem::is_regular_file(Target.RouteFile)) << key;
  }
  EXPECT_TRUE(Calls.empty());
  std::filesystem::remove_all(home);
}

// With Error set, neither press of 'J' gives a notice; the only notice comes from SetJoystick
// after Error is cleared.
TEST_F(CommandFixture, JoystickAskedForWithNoneFound) {
  Camera.Joy.Error = true;  // as the start leaves it with no joystick plugged in
  Key('J');
  EXPECT_TRUE(Camera.Joy.Enabled);
  Key('J');  // switching it off says nothing
  EXPECT_FALSE(Camera.Joy.Enabled);
  Camera.Joy.Error = false;
  SetJoystick(Target, true);
  EXPECT_EQ(Notices, std::vector<std::string>{"No joystick found"});
}

// The help panel and the README's controls table name every key of the command table.
TEST(Overlay, HelpAndReadmeNameEveryCommandKey) {
  // The help text must hold each key as "< Name >", and the README's Controls table must list it
  // in its first column.
  const std::string& text = HelpText();
  std::ifstream readmeFile(std::string(SPARKFALL_SOURCE_DIR) + "/README.md");
  std::string line, keys;
  bool inControls = false;
  while (std::getline(readmeFile, line)) {
    // Each "## " heading switches the state, so only rows under "## Controls" are read.
    if (line.starts_with("## ")) inControls = line == "## Controls";
    // find('|', 2) finds the bar closing the first cell; the "|" appended keeps cells apart, so a
    // match cannot run from one cell into the next.
    if (inControls && line.starts_with("| ")) keys += line.substr(0, line.find('|', 2)) + "|";  // the Input column
  }
  ASSERT_FALSE(keys.empty());
  for (const TCommandKey& k : CommandKeys()) {
    EXPECT_NE(text.find(std::string("< ") + k.Name + " >"), std::string::npos) << k.Name;
    const std::string name = k.Name;
    bool listed = false;
    // A match counts only when neither neighbour is a letter or digit, so "F1" inside "F11" is
    // skipped; keys starts with "| " and ends with "|", so both neighbours are inside the string.
    for (size_t p = keys.find(name); p != std::string::npos && !listed; p = keys.find(name, p + 1))
      listed = !std::isalnum(static_cast<unsigned char>(keys[p - 1])) &&
               !std::isalnum(static_cast<unsigned char>(keys[p + name.size()]));
    EXPECT_TRUE(listed) << k.Name << " is missing from the README's controls";
  }
  // These spellings must not appear, and the route file must be named in its capitalised form.
  for (const char* misspelt : {"fontal", "hading", "route.txt"}) EXPECT_EQ(text.find(misspelt), std::string::npos);
  EXPECT_NE(text.find("(Route.txt)"), std::string::npos);
}

}  // namespace
