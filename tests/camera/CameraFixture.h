// A camera placed as the program places it at start-up, with the room's floor and ceiling.
#pragma once

#include <gtest/gtest.h>

#include "camera/uCamera.h"

class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TCamDef user;
    user.Src = {0, -2000, 500};
    user.AngV = -8;
    user.AngH = 0;
    user.Dist = 300;
    TCamDef fixed;
    fixed.Src = {1500, 1500, 500};
    fixed.AngV = -11;
    fixed.AngH = 225;
    fixed.Dist = 300;
    Cam.Init(user, fixed);
    Cam.Floor = 50;
    Cam.UseFloor = true;
    Cam.Ceiling = 980;
    Cam.UseCeiling = true;
  }

  // Runs Ticks render ticks and returns how far the altitude changed on each.
  std::vector<double> AltitudeSteps(int Ticks) {
    std::vector<double> steps;
    for (int i = 0; i < Ticks; ++i) {
      const double before = Cam.Src.Z;
      Cam.Update();
      steps.push_back(Cam.Src.Z - before);
    }
    return steps;
  }

  cCamera Cam;
};

inline void ExpectSteps(const std::vector<double>& Actual, const std::vector<double>& Expected) {
  ASSERT_EQ(Actual.size(), Expected.size());
  for (size_t i = 0; i < Actual.size(); ++i) EXPECT_NEAR(Actual[i], Expected[i], 1e-9) << "tick " << i;
}
