// Joystick buttons through the whole road: a virtual device read by the camera every report,
// latched, and acted on by the simulation tick. Needs only SDL's joystick subsystem.
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "camera/uCamera.h"
#include "scene/uWork.h"

namespace {

TEST(JoystickTick, ButtonTwoHeldSwitchesTheCameraOnceButtonOnePlays) {
  ASSERT_EQ(SDL_Init(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 4, 4, 1);
  ASSERT_EQ(index, 0) << "a real joystick comes first, or: " << SDL_GetError();
  SDL_Joystick* joy = SDL_JoystickOpen(index);
  ASSERT_NE(joy, nullptr);
  SDL_JoystickSetVirtualAxis(joy, 2, 32767);  // throttle closed, lever centred

  {
    cCamera camera;
    camera.Joy.Enabled = true;
    std::vector<uint32_t> posted;
    cWork scene(camera.Ctrl, camera.FixedCam, [&posted](uint32_t Msg) { posted.push_back(Msg); });

    SDL_JoystickSetVirtualButton(joy, 1, SDL_PRESSED);  // button 2, held over many ticks
    for (int i = 0; i < 10; ++i) {
      camera.JoyDoMove();
      scene.Update();
    }
    EXPECT_TRUE(camera.FixedCam);
    SDL_JoystickSetVirtualButton(joy, 1, SDL_RELEASED);
    camera.JoyDoMove();
    scene.Update();
    SDL_JoystickSetVirtualButton(joy, 1, SDL_PRESSED);  // a new press switches back
    camera.JoyDoMove();
    scene.Update();
    EXPECT_FALSE(camera.FixedCam);

    SDL_JoystickSetVirtualButton(joy, 0, SDL_PRESSED);  // button 1: Play, nothing running
    camera.JoyDoMove();
    scene.Update();
    EXPECT_EQ(posted, std::vector<uint32_t>{WM_PLAYSTOP});
  }
  SDL_JoystickClose(joy);
  SDL_JoystickDetachVirtual(index);
  SDL_Quit();
}

}  // namespace
