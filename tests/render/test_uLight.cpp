/*
 * Tests the eight light slots of uLight in a GL context. SetLightSwitch and the value setters only
 * store into a slot, and UpdateLights uploads the slots that are on and enables or disables their
 * GL lights. SetLightEnabled enables a GL light at once and also sets the switch.
 * UpdateLightDirection uploads a slot's spot direction. SetUp calls InitLights and loads the
 * identity modelview, so each test starts with reset slots and untransformed positions.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>

#include "render/uLight.h"
#include "tests/support/GLTestWindow.h"

namespace {

class LightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Window.Ok()) << Window.Error();
    InitLights();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
  // Fills with -9 before glGetLightfv so a value that was never written stands out. GL_LIGHT0 +
  // Slot works because the light enums are consecutive.
  std::array<GLfloat, 4> Uploaded(int Slot, GLenum Name) {
    std::array<GLfloat, 4> v{-9, -9, -9, -9};
    glGetLightfv(GL_LIGHT0 + Slot, Name, v.data());
    return v;
  }
  TGLTestWindow Window;
};

using TV4 = std::array<GLfloat, 4>;

TEST_F(LightTest, SwitchTakesEffectAtTheNextUpdate) {
  SetLightSwitch(0, true);
  EXPECT_FALSE(IsLightOn(0));
  EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
  UpdateLights();
  EXPECT_TRUE(IsLightOn(0));
  SetLightSwitch(0, false);
  EXPECT_TRUE(IsLightOn(0));
  UpdateLights();
  EXPECT_FALSE(IsLightOn(0));

  SetLightEnabled(3, true);  // at once, and the switch follows so the next update keeps it
  EXPECT_TRUE(glIsEnabled(GL_LIGHT3));
  UpdateLights();
  EXPECT_TRUE(IsLightOn(3));
  for (int slot : {0, 1, 2, 4, 5, 6, 7}) EXPECT_FALSE(IsLightOn(slot)) << slot;
}

TEST_F(LightTest, OnlyLightsThatAreOnAreUploaded) {
  SetLightPosition(0, {-800, -1500, 700});
  SetLightAmbient(0, {0.05, 0.05, 0.05});
  SetLightSpecular(0, {1, 0.5, 0.25});
  SetLightDiffuse(0, {0.75, 1, 1});
  SetLightPosition(1, {10, 20, 30});
  SetLightDiffuse(1, {0.5, 0.5, 0.5});
  SetLightSwitch(0, true);
  UpdateLights();
  // The uploaded position gets w = 1, which in OpenGL makes it a positional light, not a
  // directional one.
  EXPECT_EQ(Uploaded(0, GL_POSITION), (TV4{-800, -1500, 700, 1}));
  EXPECT_EQ(Uploaded(0, GL_AMBIENT), (TV4{0.05f, 0.05f, 0.05f, 1}));
  EXPECT_EQ(Uploaded(0, GL_SPECULAR), (TV4{1, 0.5f, 0.25f, 1}));
  EXPECT_EQ(Uploaded(0, GL_DIFFUSE), (TV4{0.75f, 1, 1, 1}));
  // Slot 1 is off: OpenGL keeps its own defaults for light 1.
  EXPECT_EQ(Uploaded(1, GL_POSITION), (TV4{0, 0, 1, 0}));
  EXPECT_EQ(Uploaded(1, GL_DIFFUSE), (TV4{0, 0, 0, 1}));

  // Switched off, the slot keeps its values and brings them back when it is on again.
  SetLightSwitch(0, false);
  UpdateLights();
  // Writes GL directly while slot 0 is off. Switching it on again must re-upload the stored
  // diffuse over this 0.1.
  glLightfv(GL_LIGHT0, GL_DIFFUSE, TV4{0.1f, 0.1f, 0.1f, 1}.data());
  SetLightSwitch(0, true);
  UpdateLights();
  EXPECT_EQ(Uploaded(0, GL_DIFFUSE), (TV4{0.75f, 1, 1, 1}));
}

TEST_F(LightTest, PositionsAndDirectionsGoThroughTheModelView) {
  SetLightSwitch(1, true);
  SetLightPosition(1, {1, 2, 3});
  SetLightDirection(1, {0, 1, 0});
  // Positions are transformed by the modelview current at upload time, so (1,2,3) arrives as
  // (11,2,3).
  glTranslatef(10, 0, 0);
  UpdateLights();
  UpdateLightDirection(1);
  EXPECT_EQ(Uploaded(1, GL_POSITION), (TV4{11, 2, 3, 1}));
  const TV4 dir = Uploaded(1, GL_SPOT_DIRECTION);
  // A spot direction goes through the modelview's rotation part only, which a translation leaves
  // unchanged.
  EXPECT_EQ(dir[0], 0);  // a direction is not moved by a translation
  EXPECT_EQ(dir[1], 1);
  EXPECT_EQ(dir[2], 0);
}

// The direction is uploaded even though slot 1 was never switched on.
TEST_F(LightTest, DirectionIsUploadedWhileTheLightIsOff) {
  SetLightDirection(1, {0.25, -0.5, 0.75});
  UpdateLights();
  UpdateLightDirection(1);
  EXPECT_FALSE(IsLightOn(1));
  const TV4 dir = Uploaded(1, GL_SPOT_DIRECTION);
  EXPECT_EQ(dir[0], 0.25f);
  EXPECT_EQ(dir[1], -0.5f);
  EXPECT_EQ(dir[2], 0.75f);
}

TEST_F(LightTest, InitResetsEverySlot) {
  SetLightPosition(2, {5, 5, 5});
  SetLightSwitch(2, true);
  SetLightDirection(2, {0, 0, 1});
  InitLights();
  UpdateLights();
  UpdateLightDirection(2);
  EXPECT_FALSE(IsLightOn(2));
  const TV4 dir = Uploaded(2, GL_SPOT_DIRECTION);
  // After InitLights the direction reads back with x = 1 and z = 0, so the earlier (0,0,1) is
  // gone.
  EXPECT_EQ(dir[0], 1);
  EXPECT_EQ(dir[2], 0);
}

}  // namespace
