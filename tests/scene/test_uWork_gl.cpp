/*
 * Draws the scene in a small test window and judges it by its pixels: the cube and panel come out
 * textured, particles add lit pixels, and drawing an empty particle list leaves GL state as it
 * was. SetUp enables culling, depth testing and colour-material state before Scene.Init. The tests
 * reach the particle manager through the global ParticMan that cWork publishes.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <atomic>
#include <set>

#include "camera/uCtrl.h"
#include "scene/uWork.h"
#include "tests/support/GLTestWindow.h"

namespace {

class SceneGL : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Window.Ok()) << Window.Error();
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_NORMALIZE);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    Scene.Init();
    // The streamed front() runs only when the assertion fails, so an empty recorder never reaches
    // it.
    ASSERT_TRUE(Recorder.Messages.empty()) << Recorder.Messages.front().Text;
  }

  // Looks at the cube and the panel from in front.
  void PlaceCamera() { Window.LookAt(100, -900, 300, 100, 0, 100); }

  int LitPixels() {
    PlaceCamera();
    Scene.Draw();
    return Window.CountLitPixels();
  }

  // At 160 by 120, the threshold below is 1920 lit pixels.
  TGLTestWindow Window{160, 120};
  TMessageRecorder Recorder;
  TCtrl Ctrl;
  std::atomic<bool> FixedCam{false};
  // The post callback ignores messages because no test here checks them.
  cWork Scene{Ctrl, FixedCam, [](uint32_t) {}};
};

TEST_F(SceneGL, CubeAndPanelAreDrawnTextured) {
  PlaceCamera();
  Scene.Draw();
  EXPECT_GT(Window.CountLitPixels(), Window.Width() * Window.Height() / 10);
  // A picture, not a flat colour: the lit pixels take many different values.
  std::set<uint32_t> colours;
  for (const TPixel& p : Window.ReadPixels())
    colours.insert(uint32_t(p.R) << 16 | uint32_t(p.G) << 8 | p.B);
  EXPECT_GT(colours.size(), 50u);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(SceneGL, ParticlesAddLight) {
  // The count before the burst uses the same camera, so the difference comes from the particles
  // alone.
  const int before = LitPixels();
  TEffDef def;  // a burst in the empty air above the cube, in front of the dark background
  def.IniPos = {100, -300, 450};
  def.ExploExpa = 2;
  def.PartSize = 1;
  def.PartNumber = 300;
  def.PartLife = 5000;
  def.PartColor = {1, 1, 0.5f, 1};
  def.BounceFactor = 0.4;
  def.GripFactor = 0.8;
  ParticMan->CreateEffect(def);
  for (int i = 0; i < 20; ++i) Scene.Update();
  EXPECT_GT(LitPixels(), before + 50);
}

TEST_F(SceneGL, EmptyParticleListTouchesNoState) {
  PlaceCamera();
  // Non-default point size, lighting and texture settings make a reset to defaults show up as a
  // change.
  glPointSize(3);
  glDisable(GL_LIGHTING);
  glEnable(GL_TEXTURE_2D);
  auto state = [] {
    GLint binding = 0;
    GLfloat size = 0;
    GLboolean depthMask = GL_FALSE;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &binding);
    glGetFloatv(GL_POINT_SIZE, &size);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    // Compares texture binding, point size, depth write mask, blending and point sprites all at
    // once.
    return std::tuple(binding, size, depthMask, glIsEnabled(GL_BLEND), glIsEnabled(GL_POINT_SPRITE_ARB));
  };
  const auto before = state();
  ParticMan->Draw();
  EXPECT_EQ(state(), before);
}

}  // namespace
