// The "Effect settings" window as its user drives it, with no display: its real drawing in an
// ImGui context of its own, fed through the window's input queue with all of a test's events
// arriving before the first frame, as they do when frames are slow.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/uGuiInput.h"
#include "platform/uFiles.h"
#include "settings/uEffectFile.h"
#include "settings/uSettingsWindow.h"
#include "tests/app/GuiHarness.h"
#include "tests/settings/FormHarness.h"

namespace {

namespace fs = std::filesystem;

// Where the window's controls are (their top left corner plus a few pixels).
constexpr int LifeX = 40, LifeY = 260, SizeX = 130, SizeY = 260;
constexpr int PlayX = 100, PlayY = 400, SaveX = 100, LoadX = 160, FilesY = 558;

struct SettingsWindowFixture : testing::Test {
  TFormHarness Harness;
  TSettingsWindow Window{Harness.Form};
  TGuiInputQueue Queue;
  ImGuiContext* Gui = nullptr;
  std::string Folder = ::testing::TempDir() + "sparkfall_window_" + std::to_string(getpid()) + "/";

  void SetUp() override {
    fs::remove_all(Folder);
    Harness.Form.EffectsFolder = Folder;
    Gui = HeadlessGui(SettingsClientWidth, SettingsClientHeight, SetupSettingsStyle);
    Frames(2);
  }
  void TearDown() override {
    ImGui::DestroyContext(Gui);
    fs::remove_all(Folder);
  }

  // One frame as the program runs it: the queue's input, the window, the keys held back while
  // a field is being given the keyboard, then the form's posted messages.
  void Frame() {
    Queue.Feed(ImGui::GetIO());
    ImGui::NewFrame();
    Window.Draw();
    ImGui::Render();
    Queue.HoldKeys(Window.TakeKeysHeld());
    Harness.Pump();
  }
  void Frames(int N) {
    for (int i = 0; i < N; ++i) Frame();
  }
  // All of Events at once, then frames until the queue is empty, and three more.
  void Input(const std::vector<std::vector<SDL_Event>>& Events) {
    for (const auto& batch : Events)
      for (const SDL_Event& e : batch) ASSERT_TRUE(Queue.Push(e));
    for (int i = 0; i < 1000 && !Queue.Empty(); ++i) Frame();
    Frames(3);
  }
  bool DialogOpen() const { return !Gui->OpenPopupStack.empty(); }
  std::string Saved(const std::string& Name) { return ReadFileBytes(Folder + Name + EffectFileExt, MaxEffectFileBytes); }
};
using SettingsWindowInput = SettingsWindowFixture;

const std::vector<SDL_Event> Enter = {Key(true, SDL_SCANCODE_RETURN), Key(false, SDL_SCANCODE_RETURN)};
const std::vector<SDL_Event> Escape = {Key(true, SDL_SCANCODE_ESCAPE), Key(false, SDL_SCANCODE_ESCAPE)};

}  // namespace

// Digits typed into one field and a click on its neighbour at once: all four stay, whichever
// of the two the window draws first.
TEST_F(SettingsWindowInput, DigitsTypedThenAClickElsewhereAllStay) {
  Input({Click(LifeX, LifeY), ControlA(), TypedText("4321"), Click(SizeX, SizeY)});
  EXPECT_EQ(Harness.Form.Fields.LifeEdit, "4321");
  Input({ControlA(), TypedText("1234"), Click(LifeX, LifeY)});
  EXPECT_EQ(Harness.Form.Fields.SizeEdit, "1234");
}

// The save dialog's name field has the keyboard, its old name selected, from the click that
// opens it: Ctrl+A and a name typed at once replace the name, and Enter saves under it.
TEST_F(SettingsWindowInput, ANameTypedAsTheSaveDialogOpensReplacesTheOldOne) {
  Input({Click(SaveX, FilesY), TypedText("old"), Enter});
  ASSERT_FALSE(DialogOpen());
  ASSERT_NE(Saved("old"), "");
  for (const auto& selectAll : {ControlA(), std::vector<SDL_Event>{}}) {
    SCOPED_TRACE(selectAll.empty() ? "typed at once" : "after Ctrl+A");
    fs::remove_all(Folder);
    Input({Click(SaveX, FilesY), selectAll, TypedText("new"), Enter});
    EXPECT_FALSE(DialogOpen());
    EXPECT_EQ(Harness.Form.SavedEffectNames(), std::vector<std::string>{"new"});
  }
}

// Saving under a name in use asks; Escape keeps the old effect, Enter replaces it.
TEST_F(SettingsWindowInput, SavingOverAnEffectAsksFirst) {
  Input({Click(SaveX, FilesY), TypedText("mine"), Enter});
  const std::string first = Saved("mine");
  Harness.Form.Fields.PosXEdit = "-5";
  Input({Click(SaveX, FilesY), Enter});  // the same name, selected
  EXPECT_TRUE(DialogOpen());
  Input({Escape});  // no
  EXPECT_EQ(Saved("mine"), first);
  EXPECT_TRUE(DialogOpen());  // the save dialog stays, for another name
  Input({Enter, Enter});  // asked again, and yes
  EXPECT_FALSE(DialogOpen());
  EXPECT_EQ(Saved("mine"), EffectFileText(Harness.Form.Fields));
  EXPECT_TRUE(Harness.Shown.empty());
}

TEST_F(SettingsWindowInput, EscapeClosesTheDialogs) {
  for (int x : {SaveX, LoadX}) {
    Input({Click(x, FilesY)});
    ASSERT_TRUE(DialogOpen()) << x;
    Input({Escape});
    EXPECT_FALSE(DialogOpen()) << x;
  }
}

// After Play has named a wrong field, that field has the keyboard with its text selected:
// what is typed next replaces it.
TEST_F(SettingsWindowInput, TheWrongFieldTakesTheKeyboard) {
  Input({Click(LifeX, LifeY), TypedText("x"), Click(SizeX, SizeY)});  // the caret was left in it
  Harness.Form.Fields.LifeEdit = "12x";
  Input({Click(PlayX, PlayY)});
  ASSERT_EQ(Harness.Shown.size(), 1u);
  EXPECT_EQ(Harness.Shown[0].Text, "'12x' is not a valid integer value");
  Input({TypedText("900"), Enter});
  EXPECT_EQ(Harness.Form.Fields.LifeEdit, "900");
}

// A hint stays inside the window, wrapped to its width, and sits above its item rather than
// over the row below: the longest, a demonstration's, and one of a field near the top.
TEST_F(SettingsWindowInput, HintsFitTheWindowAboveTheirItem) {
  struct TCase {
    int X, Y;      // where the pointer rests
    int ItemTop;   // the top of the item under it
  };
  for (const TCase c : {TCase{18, 450, 441}, {170, 125, 116}}) {
    SCOPED_TRACE(c.X);
    Input({{Motion(c.X, c.Y)}});
    const ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
    ASSERT_NE(tip, nullptr);
    ASSERT_TRUE(tip->Active);
    EXPECT_GE(tip->Pos.x, 0);
    EXPECT_LE(tip->Pos.x + tip->Size.x, SettingsClientWidth);
    EXPECT_LE(tip->Pos.y + tip->Size.y, c.ItemTop);
    EXPECT_GE(tip->Pos.y, 0);
  }
}
