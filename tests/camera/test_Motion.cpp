// The camera's motion per render tick and its keyboard and mouse controls.
#include <thread>

#include "CameraFixture.h"

// The look-at point lies Dist units from Src along the heading and tilt. For the user camera,
// 300·cos 8° = 297.08 gives Y -1702.92, and 500 - 300·sin 8° = 458.25. For the fixed camera,
// heading 225° splits 300·cos 11° into 208.24 on both -X and -Y, giving 1291.77.
TEST_F(CameraTest, InitPlacesBothCamerasAndTheirLookAtPoints) {
  EXPECT_NEAR(Cam.Dst.X, 0, 1e-9);
  EXPECT_NEAR(Cam.Dst.Y, -1702.92, 0.005);
  EXPECT_NEAR(Cam.Dst.Z, 458.25, 0.005);
  EXPECT_NEAR(Cam.FixedDst.X, 1291.77, 0.005);
  EXPECT_NEAR(Cam.FixedDst.Y, 1291.77, 0.005);
  EXPECT_NEAR(Cam.FixedDst.Z, 442.76, 0.005);
  EXPECT_NEAR(VecLength(Cam.Dir), 1, 1e-12);
}

// Holding the arrow adds 5 per tick up to 100, and after release the speed drops 5 per tick to 0
// and stays there.
TEST_F(CameraTest, UpArrowRampsForwardSpeedThenDecaysAfterRelease) {
  Cam.KeyDown(VK_UP, 0);
  for (int tick = 1; tick <= 20; ++tick) {
    Cam.Update();
    EXPECT_EQ(Cam.VelFw, 5 * tick);
  }
  Cam.Update();
  EXPECT_EQ(Cam.VelFw, 100);
  Cam.KeyUp(VK_UP, 0);
  for (int tick = 1; tick <= 20; ++tick) {
    Cam.Update();
    EXPECT_EQ(Cam.VelFw, 100 - 5 * tick);
  }
  Cam.Update();
  EXPECT_EQ(Cam.VelFw, 0);
}

// With both arrows held, 100 drops to 95 on the first tick and then holds, and a speed of 0 stays
// 0.
TEST_F(CameraTest, UpAndDownTogetherHoldTheSpeed) {
  Cam.VelFw = 100;
  Cam.KeyDown(VK_UP, 0);
  Cam.KeyDown(VK_DOWN, 0);
  for (int tick = 0; tick < 5; ++tick) {
    Cam.Update();
    EXPECT_EQ(Cam.VelFw, 95);
  }
  Cam.VelFw = 0;
  Cam.Update();
  EXPECT_EQ(Cam.VelFw, 0);
}

// Twenty ticks already reach the limit of -100, the extra five stay there, and the right arrow
// then steps back by one 5.
TEST_F(CameraTest, LeftAndRightArrowsBuildLateralSpeedWithinTheLimit) {
  Cam.KeyDown(VK_LEFT, 0);
  for (int tick = 0; tick < 25; ++tick) Cam.Update();
  EXPECT_EQ(Cam.VelLt, -100);
  Cam.KeyUp(VK_LEFT, 0);
  Cam.KeyDown(VK_RIGHT, 0);
  Cam.Update();
  EXPECT_EQ(Cam.VelLt, -95);
}

// A speed of 5 moves 0.5 units, so 100 moves 10 units. Combined forward and lateral motion is
// scaled to a length of 10: each component gets 10 / √2 = 7.07.
TEST_F(CameraTest, FullForwardPlusFullLateralCoversAboutTenUnits) {
  Cam.KeyDown(VK_UP, 0);
  Cam.KeyDown(VK_RIGHT, 0);
  Cam.VelFw = 100;
  Cam.VelLt = 100;
  const TVertex before = Cam.Src;
  Cam.Update();
  EXPECT_NEAR(Cam.Src.X - before.X, 7.07, 1e-9);
  EXPECT_NEAR(Cam.Src.Y - before.Y, 7.07, 1e-9);
  EXPECT_EQ(Cam.Src.Z, before.Z);
}

// Forward and right arrows by heading; the tilt must never change the ground speed or height.
TEST_F(CameraTest, MoveDirectionFollowsHeadingNotTilt) {
  // At heading 0, forward is +Y and right is +X. At heading 90, forward is +X and right is -Y. The
  // tilt has no effect, and down at heading 180 moves +Y.
  struct Case {
    double AngH, AngV;
    TKey Key;
    double Dx, Dy;
  } cases[] = {
      {0, 0, VK_UP, 0, 0.5},   {0, 0, VK_RIGHT, 0.5, 0},   {90, 0, VK_UP, 0.5, 0},
      {90, 0, VK_RIGHT, 0, -0.5}, {0, -89, VK_UP, 0, 0.5}, {180, 89, VK_DOWN, 0, 0.5},
  };
  for (const Case& c : cases) {
    // SetUp runs again for each case, so every case starts from the start-up placement with no
    // speed.
    SetUp();
    Cam.AngH = c.AngH;
    Cam.AngV = c.AngV;
    Cam.KeyDown(c.Key, 0);
    const TVertex before = Cam.Src;
    Cam.Update();  // first tick: speed 5, 0.5 units
    EXPECT_NEAR(Cam.Src.X - before.X, c.Dx, 1e-12) << c.AngH << " " << c.Key;
    EXPECT_NEAR(Cam.Src.Y - before.Y, c.Dy, 1e-12) << c.AngH << " " << c.Key;
    EXPECT_EQ(Cam.Src.Z, before.Z);
  }
}

// Floor 50 and ceiling 980 pull the altitude back inside. A vertical speed of 300 moves 300 / 20 =
// 15 per tick: 975 + 15 crosses the ceiling, so the altitude is held at 980 and the speed is
// zeroed. With UseFloor off, -40 stays.
TEST_F(CameraTest, FloorAndCeilingPullBackAndStopVerticalSpeed) {
  Cam.Src.Z = 10;
  Cam.Update();
  EXPECT_EQ(Cam.Src.Z, 50);
  Cam.Src.Z = 2000;
  Cam.VelVt = 0;
  Cam.Update();
  EXPECT_EQ(Cam.Src.Z, 980);
  Cam.Src.Z = 975;
  Cam.VelVt = 300;  // +15 would cross the ceiling
  Cam.Update();
  EXPECT_EQ(Cam.Src.Z, 980);
  EXPECT_EQ(Cam.VelVt, 0);
  Cam.UseFloor = false;
  Cam.Src.Z = -40;
  Cam.Update();
  EXPECT_EQ(Cam.Src.Z, -40);
}

// Placement, speeds, keys, mouse tracking and joystick latches are all restored by ResetPos, while
// FixedCam keeps its value.
TEST_F(CameraTest, ResetPosRestoresPlacementAndClearsControls) {
  Cam.KeyDown(VK_UP, 0);
  Cam.MouseDown(1, 2, ssLeft);
  Cam.Ctrl.JoyY = 0.3;
  Cam.Ctrl.Button1 = true;
  Cam.ToggleFixedCam();
  for (int i = 0; i < 10; ++i) Cam.Update();
  Cam.AngH = 77;
  Cam.ResetPos();
  EXPECT_EQ(Cam.Src.Y, -2000);
  EXPECT_EQ(Cam.AngH, 0);
  EXPECT_EQ(Cam.VelFw, 0);
  EXPECT_FALSE(Cam.Ctrl.KeyUp);
  EXPECT_FALSE(Cam.Ctrl.TrackMouse);
  EXPECT_EQ(Cam.Ctrl.JoyY, 0);
  EXPECT_FALSE(Cam.Ctrl.Button1);
  EXPECT_TRUE(Cam.FixedCam);  // the view choice is not part of the placement
  EXPECT_NEAR(Cam.Dst.Y, -1702.92, 0.005);
}

// Horizontal dragging turns 1 degree per pixel: +100 pixels takes 355 to 5 through 360, and 20
// pixels back gives 3.
TEST_F(CameraTest, LeftDragTurnsHeadingThroughNorth) {
  Cam.AngH = 355;
  Cam.MouseDown(100, 200, ssLeft);
  Cam.MouseMove(150, 200, ssLeft);
  Cam.MouseMove(200, 200, ssLeft);
  EXPECT_NEAR(Cam.AngH, 5, 1e-9);
  Cam.MouseMove(180, 200, ssLeft);
  EXPECT_NEAR(Cam.AngH, 3, 1e-9);
  EXPECT_EQ(Cam.AngV, -8);
}

// While the tilt is held at a limit, the reference Y stays where it was. Once a move lowers the
// tilt again, it is measured from that reference and then becomes the new reference.
TEST_F(CameraTest, TiltLimitKeepsTheMouseReference) {
  Cam.AngV = 87;
  Cam.MouseDown(0, 300, ssLeft);
  Cam.MouseMove(0, 270, ssLeft);  // 30 px up: 90, held at 89
  EXPECT_EQ(Cam.AngV, 89);
  EXPECT_EQ(Cam.Ctrl.MouY, 300);
  Cam.MouseMove(0, 280, ssLeft);  // 10 px back down, still above the reference
  EXPECT_EQ(Cam.AngV, 89);
  Cam.MouseMove(0, 310, ssLeft);  // below the reference: lowers freely, measured from it
  EXPECT_NEAR(Cam.AngV, 88, 1e-9);
  EXPECT_EQ(Cam.Ctrl.MouY, 310);

  Cam.AngV = -88;
  Cam.MouseMove(0, 330, ssLeft);
  EXPECT_EQ(Cam.AngV, -89);
  EXPECT_EQ(Cam.Ctrl.MouY, 310);
}

// Forty pixels up gives vertical speed 40, which moves 40 / 20 = 2 before each tick's decay of 9
// (31, 22, 13, 4, 0). A wheel step of 15 gives speed 30, and a step of 0 changes nothing.
TEST_F(CameraTest, RightDragAndWheelFeedTheVerticalSpeed) {
  Cam.MouseDown(0, 300, ssRight);
  Cam.MouseMove(0, 260, ssRight);
  Cam.MouseUp(ssRight);
  EXPECT_EQ(Cam.VelVt, 40);
  ExpectSteps(AltitudeSteps(6), {2, 1.55, 1.1, 0.65, 0.2, 0});

  Cam.MouseWheel(15);
  ExpectSteps(AltitudeSteps(5), {1.5, 1.05, 0.6, 0.15, 0});
  Cam.MouseWheel(-15);
  EXPECT_EQ(Cam.VelVt, -30);
  Cam.MouseWheel(0);
  EXPECT_EQ(Cam.VelVt, -30);
}

// The wheel checks the limits at once, lifting 20 to the floor of 50 and zeroing the speed.
TEST_F(CameraTest, WheelChecksTheLimitsAtOnce) {
  Cam.Src.Z = 20;
  Cam.MouseWheel(15);
  EXPECT_EQ(Cam.Src.Z, 50);
  EXPECT_EQ(Cam.VelVt, 0);
}

// Only a left or right press starts a drag, so these moves have nothing to measure from.
TEST_F(CameraTest, MouseWithoutLeftOrRightButtonChangesNothing) {
  Cam.MouseDown(10, 10, ssMiddle);
  Cam.MouseMove(200, 200, ssMiddle);
  Cam.MouseUp(ssMiddle);
  Cam.MouseMove(50, 50, ssLeft | ssRight);  // no button held over the panel any more
  EXPECT_EQ(Cam.AngH, 0);
  EXPECT_EQ(Cam.AngV, -8);
  EXPECT_EQ(Cam.VelVt, 0);
}

// Both buttons together apply one pixel per degree to heading and tilt, and one pixel per unit of
// vertical speed.
TEST_F(CameraTest, BothButtonsApplyHeadingTiltAndAltitude) {
  Cam.MouseDown(0, 100, ssLeft | ssRight);
  Cam.MouseMove(10, 90, ssLeft | ssRight);
  EXPECT_NEAR(Cam.AngH, 1, 1e-12);
  EXPECT_NEAR(Cam.AngV, -7, 1e-12);
  EXPECT_EQ(Cam.VelVt, 10);
}

// Each thread flips 10001 times, 20002 in all, so FixedCam ends where it started only if no flip
// is lost.
TEST_F(CameraTest, ToggleFixedCamFromTwoThreadsLosesNoFlip) {
  constexpr int Flips = 10001;
  std::thread other([&] {
    for (int i = 0; i < Flips; ++i) Cam.ToggleFixedCam();
  });
  for (int i = 0; i < Flips; ++i) Cam.ToggleFixedCam();
  other.join();
  EXPECT_FALSE(Cam.FixedCam);  // an even number of flips in all
  Cam.ToggleFixedCam();
  EXPECT_TRUE(Cam.FixedCam);
}
