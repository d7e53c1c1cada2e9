#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/uGuiInput.h"
#include "tests/app/GuiHarness.h"

namespace {
// An ImGui context with three edit fields and one button, run frame by frame with no window;
// all the events of a test arrive before the first frame, as they do when frames are slow.
// The middle field, confirmed with Enter, is the one typed into; the others are there to be
// clicked: ImGui runs a frame's widgets in order, so one drawn before the edited field takes
// a click before the field has seen that frame's characters.
struct GuiFixture : testing::Test {
  ImGuiContext* Gui = nullptr;
  TGuiInputQueue Queue;
  std::string Field, Before, After;
  std::vector<std::string> Entered;  // the first field's text at each Enter
  int Clicks = 0;

  void SetUp() override { Gui = HeadlessGui(200, 200); }
  void TearDown() override { ImGui::DestroyContext(Gui); }

  void Push(const std::vector<SDL_Event>& Events) {
    for (const SDL_Event& e : Events) ASSERT_TRUE(Queue.Push(e));
  }
  // Two frames before any input: the window exists and the field has the keyboard.
  void Start(const char* Text) {
    Field = Text;
    for (int i = 0; i < 2; ++i) Frame(i == 0);
  }
  // Frames until the queue is empty, and two more.
  void RunFrames() {
    for (int settle = 0; settle < 2; settle += Queue.Empty() ? 1 : 0) {
      Queue.Feed(ImGui::GetIO());
      Frame(false);
    }
  }
  void Frame(bool Focus) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::Begin("w", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::SetNextItemWidth(100);
    ImGui::InputText("##before", &Before);
    ImGui::SetCursorPos(ImVec2(10, 40));
    if (Focus) ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(100);
    if (ImGui::InputText("##edit", &Field, ImGuiInputTextFlags_EnterReturnsTrue)) Entered.push_back(Field);
    ImGui::SetCursorPos(ImVec2(10, 72));
    ImGui::SetNextItemWidth(100);
    ImGui::InputText("##after", &After);
    ImGui::SetCursorPos(ImVec2(10, 110));
    if (ImGui::Button("b", ImVec2(50, 50))) ++Clicks;
    ImGui::End();
    ImGui::Render();
  }
};
using GuiInput = GuiFixture;
}  // namespace

TEST_F(GuiInput, QuickTapsWithinOneFrameAllReachTheField) {
  Start("800");
  for (int i = 0; i < 6; ++i) Push({Key(true, SDL_SCANCODE_BACKSPACE), Key(false, SDL_SCANCODE_BACKSPACE)});
  RunFrames();
  EXPECT_EQ(Field, "");
}

// Ctrl+A as keyboards and input tools send it: the releases in either order, the Ctrl press
// alone in an earlier frame (a frame boundary between batches) or with the rest.
TEST_F(GuiInput, ControlAThenTypingReplacesTheText) {
  const SDL_Event ctrlDown = Key(true, SDL_SCANCODE_LCTRL, KMOD_LCTRL), ctrlUp = Key(false, SDL_SCANCODE_LCTRL);
  const SDL_Event aDown = Key(true, SDL_SCANCODE_A, KMOD_LCTRL), aUp = Key(false, SDL_SCANCODE_A, KMOD_LCTRL);
  const SDL_Event aUpAlone = Key(false, SDL_SCANCODE_A);
  const std::vector<std::vector<std::vector<SDL_Event>>> orders = {
      {{ctrlDown, aDown, aUp, ctrlUp}},
      {{ctrlDown, aDown, ctrlUp, aUpAlone}},
      {{ctrlDown}, {aDown, ctrlUp, aUpAlone}},
      {{ctrlDown}, {aDown, aUp, ctrlUp}},
  };
  for (size_t k = 0; k < orders.size(); ++k) {
    SCOPED_TRACE(k);
    TearDown(), SetUp();  // a fresh context: the field would keep its edit from the case before
    Start("500");
    for (bool down : {true, false}) {  // End, in frames of its own: the caret at the end, nothing selected
      Push({Key(down, SDL_SCANCODE_END)});
      RunFrames();
    }
    for (size_t b = 0; b < orders[k].size(); ++b) {
      Push(orders[k][b]);
      if (b + 1 < orders[k].size()) RunFrames();
    }
    for (auto [code, ch] : {std::pair{SDL_SCANCODE_2, "2"}, {SDL_SCANCODE_0, "0"}, {SDL_SCANCODE_0, "0"}, {SDL_SCANCODE_0, "0"}})
      Push(Typed(code, ch));
    RunFrames();
    EXPECT_EQ(Field, "2000");
  }
}

TEST_F(GuiInput, CharactersAndBackSpaceKeepTheirOrder) {
  Start("");
  Push(Typed(SDL_SCANCODE_1, "1"));
  Push(Typed(SDL_SCANCODE_2, "2"));
  Push({Key(true, SDL_SCANCODE_BACKSPACE), Key(false, SDL_SCANCODE_BACKSPACE)});
  Push(Typed(SDL_SCANCODE_3, "3"));
  RunFrames();
  EXPECT_EQ(Field, "13");
}

TEST_F(GuiInput, TwoQuickClicksAreTwoClicks) {
  Start("");
  Push({Button(true, 30, 120), Button(false, 30, 120), Button(true, 30, 120), Button(false, 30, 120)});
  RunFrames();
  EXPECT_EQ(Clicks, 2);
}

TEST_F(GuiInput, OtherEventsAreNotTaken) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  EXPECT_FALSE(Queue.Push(quit));
  SDL_Event exposed{};
  exposed.type = SDL_WINDOWEVENT;
  exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
  EXPECT_FALSE(Queue.Push(exposed));
  EXPECT_TRUE(Queue.Empty());
}

// The last character typed and what ends the edit (a click elsewhere, Enter) often come in
// one frame when frames are slow: the character must reach the field first.
TEST_F(GuiInput, TheLastCharacterBeforeAClickOrEnterIsKept) {
  const std::vector<SDL_Event> enter = {Key(true, SDL_SCANCODE_RETURN), Key(false, SDL_SCANCODE_RETURN)};
  struct TCase {
    const char* What;
    std::vector<SDL_Event> Ending;
    bool Confirmed;
  };
  for (const TCase& c : {TCase{"click on the field drawn before", Click(30, 15), false},
                         {"click on the field drawn after", Click(30, 80), false},
                         {"click on a button", Click(30, 120), false}, {"Enter", enter, true}}) {
    SCOPED_TRACE(c.What);
    TearDown(), SetUp();
    Start("");
    Push(TypedText("4321"));
    Push(c.Ending);
    RunFrames();
    EXPECT_EQ(Field, "4321");
    EXPECT_EQ(Entered, c.Confirmed ? std::vector<std::string>{"4321"} : std::vector<std::string>{});
  }
}
