// The whole joystick path through SDL with a virtual device: found, read, applied, and
// dead for good once the device is gone. Needs no window, only SDL's joystick subsystem.
#include <SDL.h>
#include <gtest/gtest.h>

#include "camera/uCamera.h"

namespace {
class VirtualJoystickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    fIndex = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 4, 4, 1);
    ASSERT_GE(fIndex, 0) << SDL_GetError();
    if (fIndex != 0) GTEST_SKIP() << "a real joystick comes first on this machine";
    fJoy = SDL_JoystickOpen(fIndex);
    ASSERT_NE(fJoy, nullptr) << SDL_GetError();
    // Rest: lever and rotation centred, throttle closed (its largest position).
    SetAxes(0, 0, 32767, 0);
  }
  void TearDown() override {
    if (fJoy) SDL_JoystickClose(fJoy);
    if (SDL_JoystickIsVirtual(0)) SDL_JoystickDetachVirtual(0);
    SDL_Quit();
  }
  void SetAxes(int16_t X, int16_t Y, int16_t Z, int16_t R) {
    const int16_t values[4] = {X, Y, Z, R};
    for (int axis = 0; axis < 4; ++axis) SDL_JoystickSetVirtualAxis(fJoy, axis, values[axis]);
  }

  int fIndex = -1;
  SDL_Joystick* fJoy = nullptr;
};
}  // namespace

TEST_F(VirtualJoystickTest, DrivesTheCameraEndToEnd) {
  cCamera cam;
  ASSERT_TRUE(cam.Joy.Initialized);
  EXPECT_FALSE(cam.Joy.Error);
  EXPECT_EQ(cam.Joy.Caps.wCaps, JOYCAPS_HASZ | JOYCAPS_HASR | JOYCAPS_HASPOV);
  EXPECT_EQ(cam.Joy.Caps.wXmax, 65535u);
  TCamDef user;
  user.Src = {0, 0, 500};
  user.Dist = 300;
  cam.Init(user, user);
  cam.Joy.Enabled = true;

  SetAxes(0, -32768, 32767, 0);  // lever fully forward
  SDL_JoystickSetVirtualButton(fJoy, 1, SDL_PRESSED);
  SDL_JoystickSetVirtualHat(fJoy, 0, SDL_HAT_RIGHT);
  for (int report = 0; report < 4; ++report) cam.JoyDoMove();
  EXPECT_DOUBLE_EQ(cam.Ctrl.JoyY, -0.5);
  EXPECT_EQ(cam.Ctrl.JoyZ, 0);
  EXPECT_EQ(cam.Joy.InfoEx.dwPOV, 9000u);
  EXPECT_EQ(cam.VelFw, 20);
  EXPECT_TRUE(cam.Ctrl.Button2);
  EXPECT_FALSE(cam.Ctrl.Button1);
  EXPECT_NEAR(cam.AngH, 1.2, 1e-9);  // four hat steps to the right

  cam.Update();
  EXPECT_GT(cam.Src.X, 0);  // heading 1.2 degrees: mostly along +Y, a little +X
  EXPECT_NEAR(cam.Src.Y, 2 * std::cos(1.2 * DegFactor), 1e-9);

  // Unplugged with the lever held: the reading fails, the last values stay.
  ASSERT_EQ(SDL_JoystickDetachVirtual(fIndex), 0);
  cam.JoyDoMove();
  EXPECT_TRUE(cam.Joy.Error);
  EXPECT_DOUBLE_EQ(cam.Ctrl.JoyY, -0.5);
  cam.Update();
  EXPECT_EQ(cam.VelFw, 20);
}

TEST_F(VirtualJoystickTest, HatDirectionsInHundredthsOfADegree) {
  EXPECT_EQ(PovFromHat(SDL_HAT_CENTERED), JOY_POVCENTERED);
  EXPECT_EQ(PovFromHat(SDL_HAT_UP), 0u);
  EXPECT_EQ(PovFromHat(SDL_HAT_RIGHTDOWN), 13500u);
  EXPECT_EQ(PovFromHat(SDL_HAT_LEFTUP), 31500u);
  cJoystickDevice device;
  TJoyCaps caps;
  ASSERT_TRUE(device.Open(caps));
  SDL_JoystickSetVirtualHat(fJoy, 0, SDL_HAT_LEFTDOWN);
  SDL_JoystickSetVirtualButton(fJoy, 3, SDL_PRESSED);
  SetAxes(-32768, 32767, -32768, 32767);
  TJoyInfoEx info;
  ASSERT_TRUE(device.GetPos(info));
  EXPECT_EQ(info.dwPOV, 22500u);
  EXPECT_EQ(info.dwButtons, 8u);
  EXPECT_EQ(info.dwXpos, 0u);
  EXPECT_EQ(info.dwYpos, 65535u);
  EXPECT_EQ(info.dwZpos, 0u);
  EXPECT_EQ(info.dwRpos, 65535u);
}
