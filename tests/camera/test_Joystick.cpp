// The joystick's mapping from raw readings to control values, speeds and angles. Axis ranges
// of 0..100 make a raw position of p read as p / 100 - 0.5 exactly.
#include "CameraFixture.h"

namespace {
// Raw position 50 sits at the middle of the 0..100 range used here and reads as axis value 0.
constexpr uint32_t Centre = 50;

// Each test starts from the start-up camera with the joystick marked found, enabled and free of
// errors. Its capabilities claim Z, R and a hat, with every axis on 0..100.
class JoystickTest : public CameraTest {
 protected:
  void SetUp() override {
    CameraTest::SetUp();
    Cam.Joy.Initialized = true;
    Cam.Joy.Enabled = true;
    Cam.Joy.Error = false;
    Cam.Joy.Caps = TJoyCaps{0, 100, 0, 100, 0, 100, 0, 100, JOYCAPS_HASZ | JOYCAPS_HASR | JOYCAPS_HASPOV};
  }

  // Lever and rotation centred, throttle closed, hat at rest, no button.
  static TJoyInfoEx Rest() {
    TJoyInfoEx info;
    info.dwXpos = info.dwYpos = info.dwRpos = Centre;
    // Z at its maximum is the closed throttle, and JoyThrottleValue maps 100 to 0 and 0 to 1.
    info.dwZpos = 100;
    return info;
  }
  static TJoyInfoEx Lever(uint32_t X, uint32_t Y, uint32_t Buttons = 0) {
    TJoyInfoEx info = Rest();
    info.dwXpos = X;
    info.dwYpos = Y;
    info.dwButtons = Buttons;
    return info;
  }
};
}  // namespace

TEST(JoyMaths, AxisAndThrottleReadings) {
  // Axis values have a dead zone of 0.05 around the centre, and the rest is rescaled by 0.9. For
  // example, 56 gives (0.06 - 0.05) / 0.9 = 0.01111111, while 54 gives 0. The throttle is (1 -
  // p/100 - 0.05) / 0.95 held at 0: 50 gives 0.45 / 0.95 = 0.47368421, and 96 gives 0.
  struct Case {
    uint32_t Pos;
    double Axis, Throttle;
  } cases[] = {
      {50, 0, 0.47368421},  {54, 0, 0.43157895}, {56, 0.01111111, 0.41052632},
      {100, 0.5, 0},        {0, -0.5, 1},        {44, -0.01111111, 0.53684211},
      {96, 0.45555556, 0},  {99, 0.48888889, 0}, {97, 0.46666667, 0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(JoyAxisValue(c.Pos, 0, 100), c.Axis) << c.Pos;
    EXPECT_DOUBLE_EQ(JoyThrottleValue(c.Pos, 0, 100), c.Throttle) << c.Pos;
  }
  // The full SDL range offset to 0..65535.
  EXPECT_DOUBLE_EQ(JoyAxisValue(PosFromAxis(-32768), 0, 65535), -0.5);
  EXPECT_DOUBLE_EQ(JoyAxisValue(PosFromAxis(32767), 0, 65535), 0.5);
  EXPECT_DOUBLE_EQ(JoyAxisValue(PosFromAxis(0), 0, 65535), 0);
  EXPECT_DOUBLE_EQ(JoyThrottleValue(PosFromAxis(-32768), 0, 65535), 1);
}

TEST(JoyMaths, RoundingIsHalfAwayFromZero) {
  // 2.5e-8 and 1.25e-7 scale to exact halves; half-to-even would give 2 and 12.
  EXPECT_DOUBLE_EQ(RoundTo8(2.5e-8), 3e-8);
  EXPECT_DOUBLE_EQ(RoundTo8(-2.5e-8), -3e-8);
  EXPECT_DOUBLE_EQ(RoundTo8(1.25e-7), 1.3e-7);
  // Results keep eight decimals: 0.123456786 rounds up at the ninth digit and 0.123456784 rounds
  // down.
  EXPECT_DOUBLE_EQ(RoundTo8(0.123456786), 0.12345679);
  EXPECT_DOUBLE_EQ(RoundTo8(-0.123456786), -0.12345679);
  EXPECT_DOUBLE_EQ(RoundTo8(0.123456784), 0.12345678);
}

TEST(JoyMaths, ApproachRule) {
  // JoyApproach moves Speed toward T by Step without overshooting: 98 toward 100 stops at 100, and
  // 22 toward 20 stops at 20. A target of 0 leaves the speed alone, as 50 stays 50, and a step of
  // 0 changes nothing.
  struct Case {
    int32_t Speed, T, Step, Expected;
  } cases[] = {
      {0, 100, 5, 5}, {98, 100, 5, 100}, {100, 100, 5, 100}, {0, -100, 5, -5},
      {-97, -100, 5, -100}, {50, 0, 5, 50}, {50, 20, 5, 45}, {22, 20, 5, 20},
      {10, 2, 0, 10},
  };
  for (const Case& c : cases) {
    int32_t speed = c.Speed;
    JoyApproach(speed, c.T, c.Step);
    EXPECT_EQ(speed, c.Expected) << c.Speed << " -> " << c.T << " by " << c.Step;
  }
}

// The eight hat directions move heading and tilt by 0.3 along an axis and by 0.213 on each angle
// for a diagonal. Up raises the tilt and right raises the heading. Centred and unlisted values
// such as 12345 change nothing.
TEST(JoyMaths, HatTable) {
  struct Case {
    uint32_t Pov;
    double AngH, AngV;
  } cases[] = {
      {0, 100, 0.3},        {4500, 100.213, 0.213}, {9000, 100.3, 0},
      {13500, 100.213, -0.213}, {18000, 100, -0.3}, {22500, 99.787, -0.213},
      {27000, 99.7, 0},     {31500, 99.787, 0.213}, {JOY_POVCENTERED, 100, 0},
      {12345, 100, 0},
  };
  for (const Case& c : cases) {
    double angH = 100, angV = 0;
    JoyHatStep(c.Pov, angH, angV);
    EXPECT_NEAR(angH, c.AngH, 1e-12) << c.Pov;
    EXPECT_NEAR(angV, c.AngV, 1e-12) << c.Pov;
  }
  // The heading wraps below zero, 0.1 - 0.213 + 360 = 359.887, and the tilt is held at 89 instead
  // of reaching 89.113.
  double angH = 0.1, angV = 88.9;
  JoyHatStep(31500, angH, angV);
  EXPECT_NEAR(angH, 359.887, 1e-9);
  EXPECT_EQ(angV, 89);
}

// A centred lever sets target 0, so the reading leaves the speeds alone and the tick's decay of 5
// takes over.
TEST_F(JoystickTest, CentredLeverTouchesNoSpeedAndLetsItDecay) {
  Cam.VelFw = 50;
  Cam.VelLt = -50;
  Cam.JoyApplyReading(Rest());
  EXPECT_EQ(Cam.Ctrl.JoyX, 0);
  EXPECT_EQ(Cam.Ctrl.JoyY, 0);
  EXPECT_EQ(Cam.VelFw, 50);
  Cam.Update();
  EXPECT_EQ(Cam.VelFw, 45);
  EXPECT_EQ(Cam.VelLt, -45);
}

TEST_F(JoystickTest, JustOutsideTheDeadZoneHoldsTheSpeedWithoutChangingIt) {
  Cam.VelLt = 30;
  Cam.JoyApplyReading(Lever(56, Centre));
  EXPECT_DOUBLE_EQ(Cam.Ctrl.JoyX, 0.01111111);
  EXPECT_EQ(Cam.VelLt, 30);  // target 2, step 0
  Cam.Update();
  EXPECT_EQ(Cam.VelLt, 30);  // an axis off centre stops the decay
}

// Full forward adds 5 per report and reaches 100 on the twentieth, and the twenty-first and the
// tick hold it there.
TEST_F(JoystickTest, FullForwardReachesFullSpeedInTwentyReports) {
  for (int report = 1; report <= 21; ++report) {
    Cam.JoyApplyReading(Lever(Centre, 0));
    EXPECT_EQ(Cam.VelFw, std::min(5 * report, 100)) << report;
  }
  Cam.Update();
  EXPECT_EQ(Cam.VelFw, 100);
}

// With the throttle fully open, the forward speed climbs 20 per report whatever the lever says,
// reaching 100 on the fifth report.
TEST_F(JoystickTest, ThrottleRulesForwardSpeedOverTheLever) {
  TJoyInfoEx info = Lever(Centre, 100);  // lever fully back
  info.dwZpos = 0;                       // throttle fully open
  for (int report = 1; report <= 6; ++report) {
    Cam.JoyApplyReading(info);
    EXPECT_EQ(Cam.Ctrl.JoyZ, 1);
    EXPECT_EQ(Cam.VelFw, std::min(20 * report, 100)) << report;
  }
}

// While the up arrow is held, the lever's forward push adds nothing, but the throttle still adds
// its 20.
TEST_F(JoystickTest, UpArrowBlocksTheLeverButNotTheThrottle) {
  Cam.KeyDown(VK_UP, 0);
  Cam.JoyApplyReading(Lever(Centre, 0));
  EXPECT_EQ(Cam.VelFw, 0);
  TJoyInfoEx info = Lever(Centre, 0);
  info.dwZpos = 0;
  Cam.JoyApplyReading(info);
  EXPECT_EQ(Cam.VelFw, 20);
}

// Full left gives -5 on the first report, and with the right arrow held a second left reading
// changes nothing.
TEST_F(JoystickTest, LateralLeverAndArrowKeys) {
  Cam.JoyApplyReading(Lever(0, Centre));
  EXPECT_EQ(Cam.VelLt, -5);
  Cam.KeyDown(VK_RIGHT, 0);
  Cam.JoyApplyReading(Lever(0, Centre));
  EXPECT_EQ(Cam.VelLt, -5);
}

TEST_F(JoystickTest, ButtonFourTurnsHeadingAndTilt) {
  Cam.AngH = 359.8;
  Cam.JoyApplyReading(Lever(100, Centre, 8));
  EXPECT_NEAR(Cam.AngH, 0.3, 1e-9);
  EXPECT_EQ(Cam.VelLt, 0);
  Cam.AngV = -88.8;
  Cam.JoyApplyReading(Lever(Centre, 0, 8));  // forward tilts down, held at -89
  EXPECT_EQ(Cam.AngV, -89);
  EXPECT_EQ(Cam.VelFw, 0);
}

// With button value 4, the lever's Y drives the vertical speed in steps of 5, forward down and
// back up, and leaves the forward speed at 0.
TEST_F(JoystickTest, ButtonThreeMakesTheLeverAnAltitudeControl) {
  Cam.JoyApplyReading(Lever(Centre, 0, 4));  // forward descends
  EXPECT_EQ(Cam.VelVt, -5);
  EXPECT_EQ(Cam.VelFw, 0);
  Cam.Update();  // the lever held off centre keeps the vertical speed from decaying
  EXPECT_EQ(Cam.VelVt, -5);
  Cam.VelVt = 0;
  Cam.JoyApplyReading(Lever(Centre, 100, 4));
  EXPECT_EQ(Cam.VelVt, 5);
}

// R at 0 reads -0.5 and turns the heading by -0.5, so 0.2 wraps to 359.7.
TEST_F(JoystickTest, RotationAxisTurnsTheHeading) {
  TJoyInfoEx info = Rest();
  info.dwRpos = 0;
  Cam.AngH = 0.2;
  Cam.JoyApplyReading(info);
  EXPECT_NEAR(Cam.AngH, 359.7, 1e-9);
}

// Button values 1 and 2 set separate latches, and a later reading with no buttons does not clear
// them.
TEST_F(JoystickTest, ButtonsOneAndTwoLatchUntilTheTickClearsThem) {
  Cam.JoyApplyReading(Lever(Centre, Centre, 1));
  EXPECT_TRUE(Cam.Ctrl.Button1);
  EXPECT_FALSE(Cam.Ctrl.Button2);
  Cam.JoyApplyReading(Lever(Centre, Centre, 2));
  Cam.JoyApplyReading(Rest());  // released: the latches stay
  EXPECT_TRUE(Cam.Ctrl.Button1);
  EXPECT_TRUE(Cam.Ctrl.Button2);
}

// Hat up raises the tilt, held at 89. The hat is ignored while a left-button drag is in progress,
// and also once the capability lacks JOYCAPS_HASPOV.
TEST_F(JoystickTest, HatNeedsItsCapabilityAndNoMouseDrag) {
  TJoyInfoEx info = Rest();
  info.dwPOV = 0;
  Cam.AngV = 88.9;
  Cam.JoyApplyReading(info);
  EXPECT_EQ(Cam.AngV, 89);

  Cam.AngV = 0;
  Cam.MouseDown(0, 0, ssLeft);
  Cam.JoyApplyReading(info);
  EXPECT_EQ(Cam.AngV, 0);
  Cam.MouseUp(ssLeft);

  Cam.Joy.Caps.wCaps &= ~JOYCAPS_HASPOV;
  Cam.JoyApplyReading(info);
  EXPECT_EQ(Cam.AngV, 0);
}

// With no Z or R capability, both read as 0, so neither the open throttle nor R at 0 moves the
// camera.
TEST_F(JoystickTest, WithoutZOrRAxisThoseReadingsAreIgnored) {
  Cam.Joy.Caps.wCaps = 0;
  TJoyInfoEx info = Rest();
  info.dwZpos = 0;
  info.dwRpos = 0;
  Cam.JoyApplyReading(info);
  EXPECT_EQ(Cam.Ctrl.JoyZ, 0);
  EXPECT_EQ(Cam.Ctrl.JoyR, 0);
  EXPECT_EQ(Cam.VelFw, 0);
  EXPECT_EQ(Cam.AngH, 0);
}

// The held-left reading sets JoyX to -0.5 and VelLt to -5 before the read fails. Because JoyX
// stays off centre, the decay never starts, and only ResetPos clears the speed.
TEST_F(JoystickTest, FailedReadEndsJoystickControlAndKeepsTheLastReadings) {
  Cam.JoyApplyReading(Lever(0, Centre));  // lever held left
  Cam.JoyDoMove();                        // no device behind this camera: the read fails
  EXPECT_TRUE(Cam.Joy.Error);
  EXPECT_DOUBLE_EQ(Cam.Ctrl.JoyX, -0.5);
  for (int i = 0; i < 5; ++i) Cam.Update();
  EXPECT_EQ(Cam.VelLt, -5);  // no decay: the camera keeps drifting
  Cam.ResetPos();
  Cam.Update();
  EXPECT_EQ(Cam.VelLt, 0);
}

// A disabled joystick is not read at all, so no failure can set Error.
TEST_F(JoystickTest, DisabledJoystickDoesNotRead) {
  Cam.Joy.Enabled = false;
  Cam.JoyDoMove();
  EXPECT_FALSE(Cam.Joy.Error);
}

// Building a camera without SDL's joystick subsystem leaves it uninitialised with Error set.
// JoyDoMove then leaves the speeds alone even when enabled.
TEST(JoyInitialize, NoJoystickSetsErrorQuietly) {
  cCamera cam;  // SDL's joystick subsystem is not running in this process
  EXPECT_FALSE(cam.Joy.Initialized);
  EXPECT_TRUE(cam.Joy.Error);
  cam.Joy.Enabled = true;
  cam.JoyDoMove();
  EXPECT_EQ(cam.VelFw, 0);
}
