#include <gtest/gtest.h>

#include <GL/gl.h>
#include <SDL.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/uMsgBox.h"
#include "platform/uWindow.h"

namespace {
class Windows : public ::testing::Test {
 protected:
  // Video and the OpenGL library stay loaded until the process ends: unloading the driver
  // would hide its own leftovers from the leak checker's suppressions.
  static void SetUpTestSuite() {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ASSERT_EQ(SDL_GL_LoadLibrary(nullptr), 0) << SDL_GetError();
  }
  void SetUp() override { ASSERT_TRUE(CreateGlWindows("Sparkfall", "Effect settings", W)) << SDL_GetError(); }
  void TearDown() override { DestroyGlWindows(W); }
  // Clears the current window's back buffer to Red and reads one pixel back.
  static GLubyte ClearAndReadRed(GLfloat Red) {
    glClearColor(Red, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    GLubyte rgba[4] = {};
    glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return rgba[0];
  }
  static std::pair<GLint, GLint> ViewportSize() {
    GLint vp[4] = {};
    glGetIntegerv(GL_VIEWPORT, vp);
    return {vp[2], vp[3]};
  }

  TGlWindows W;
};
}  // namespace

TEST_F(Windows, ContextHasADepthBufferOfAtLeast24Bits) {
  ASSERT_NE(W.Context, nullptr);
  EXPECT_GE(W.DepthBits, 24);
  // The offscreen driver draws into single-buffered surfaces, so only the depth is checked.
  GLint depth = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depth);
  EXPECT_EQ(depth, W.DepthBits);
}

TEST_F(Windows, BothWindowsDrawWithTheSharedContextAndGetTheirViewport) {
  ASSERT_TRUE(MakeCurrent(W, W.Utility));
  EXPECT_EQ(ViewportSize(), std::make_pair(UtilityWidth, UtilityHeight));
  EXPECT_EQ(ClearAndReadRed(1.0f), 255);
  SwapWindow(W.Utility);

  ASSERT_TRUE(MakeCurrent(W, W.Main));
  EXPECT_EQ(ViewportSize(), std::make_pair(MainClientWidth, MainClientHeight));
  EXPECT_EQ(ClearAndReadRed(0.0f), 0);
  SwapWindow(W.Main);
}

TEST_F(Windows, MainResizesDownToItsMinimumOnlyAndUtilityIsFixed) {
  const Uint32 mainFlags = SDL_GetWindowFlags(W.Main), utilFlags = SDL_GetWindowFlags(W.Utility);
  EXPECT_TRUE(mainFlags & SDL_WINDOW_RESIZABLE);
  EXPECT_TRUE(mainFlags & SDL_WINDOW_OPENGL);
  EXPECT_FALSE(utilFlags & SDL_WINDOW_RESIZABLE);
  EXPECT_TRUE(utilFlags & SDL_WINDOW_OPENGL);
  EXPECT_STREQ(SDL_GetWindowTitle(W.Main), "Sparkfall");

  SDL_SetWindowSize(W.Main, 100, 50);
  int w = 0, h = 0;
  SDL_GetWindowSize(W.Main, &w, &h);
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(MainMinWidth, MainMinHeight));
  ASSERT_TRUE(MakeCurrent(W, W.Main));
  DrawableSize(W.Main, w, h);
  EXPECT_EQ(ViewportSize(), std::make_pair(w, h));
}

// The built-in icon must decode, or both windows would go without one.
TEST_F(Windows, TheProgramIconDecodes) {
  EXPECT_TRUE(SetProgramIcon(W.Main));
  EXPECT_TRUE(SetProgramIcon(W.Utility));
}

TEST(WindowsRecord, DestroyingAnEmptyRecordIsHarmless) {
  TGlWindows empty;
  DestroyGlWindows(empty);
  EXPECT_EQ(empty.Main, nullptr);
}

// The memory-only driver counts as a display only when asked for by name: a program that
// fell back to it because no display could be reached must not run on unseen.
TEST_F(Windows, MemoryOnlyVideoShowsWindowsOnlyWhenAskedForByName) {
  ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "offscreen");
  const std::string asked = SDL_getenv("SDL_VIDEODRIVER");
  EXPECT_TRUE(VideoShowsWindows());
  unsetenv("SDL_VIDEODRIVER");
  EXPECT_FALSE(VideoShowsWindows());
  setenv("SDL_VIDEODRIVER", "", 1);
  EXPECT_FALSE(VideoShowsWindows());
  setenv("SDL_VIDEODRIVER", asked.c_str(), 1);
  EXPECT_TRUE(VideoShowsWindows());
}

// SDL's own message box was seen to crash once SDL had fallen back to the memory-only driver
// for want of a display: the words then go to the log, and no dialog is tried. Asked for by
// name, the driver still tries one (here SDL's dialog helper, a stand-in that notes its call).
TEST_F(Windows, MessagesGoToTheLogOnlyWhenTheDriverWasAFallBack) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("sf_box_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path called = dir / "called";
  {
    std::ofstream helper(dir / "zenity");
    helper << "#!/bin/sh\ntouch '" << called.string() << "'\nexit 1\n";
  }
  chmod((dir / "zenity").c_str(), 0755);
  const std::string path = SDL_getenv("PATH"), asked = SDL_getenv("SDL_VIDEODRIVER");
  const char* display = SDL_getenv("DISPLAY");
  const std::string shownOn = display ? display : "";
  setenv("PATH", (dir.string() + ":" + path).c_str(), 1);
  unsetenv("DISPLAY");  // no window system for the dialog: only the helper is left to SDL
  static std::string logged;
  SDL_LogSetOutputFunction([](void*, int, SDL_LogPriority, const char* Message) { logged += Message; }, nullptr);

  for (const bool fellBack : {false, true}) {
    SCOPED_TRACE(fellBack ? "fell back" : "asked for");
    std::filesystem::remove(called);
    logged.clear();
    if (fellBack) unsetenv("SDL_VIDEODRIVER");
    ShowMessage("Sparkfall", "Unable to get a device context.", TMsgIcon::Error);
    EXPECT_EQ(std::filesystem::exists(called), !fellBack);
    if (fellBack) {
      EXPECT_NE(logged.find("Unable to get a device context."), std::string::npos);
    }
  }

  SDL_LogSetOutputFunction(nullptr, nullptr);
  setenv("SDL_VIDEODRIVER", asked.c_str(), 1);
  setenv("PATH", path.c_str(), 1);
  if (display) setenv("DISPLAY", shownOn.c_str(), 1);
  std::filesystem::remove_all(dir);
}
