/*
 * Draws the land in a small test window and reads back pixels and GL state. The fixture sets
 * culling, depth, shading and blending before Init, which must report no message. The tests then
 * check the textured start view, and that drawing and the read-out leave the matrices, switches
 * and floor texture as found. They also check the needle's colours and SetWireFrame's polygon
 * mode.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <set>

#include "render/uLand.h"
#include "tests/support/GLTestWindow.h"

namespace {
class LandGL : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Window.Ok()) << Window.Error();
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glShadeModel(GL_SMOOTH);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_NORMALIZE);
    Land.Init();
    // The stream after the assertion is evaluated only on failure, so front() is reached only when
    // a message exists.
    ASSERT_TRUE(Recorder.Messages.empty()) << Recorder.Messages.front().Text;
  }

  // The start camera's view of the room, lit by the room light.
  void PlaceStartCamera() { Window.LookAt(0, -2000, 500, 0, -1702.92, 458.25); }

  // Two slots leave room for queries that write more than one value; only the first is returned.
  static GLint Integer(GLenum What) {
    GLint v[2] = {};
    glGetIntegerv(What, v);
    return v[0];
  }

  // Members are built in order, so the window's context exists before Land and outlives it when
  // they are destroyed in reverse.
  TGLTestWindow Window{160, 120};
  TMessageRecorder Recorder;
  cLand Land;
  TLandView View{{0, -2000, 500}, 0, -8, 0, 0, 0};
};
}  // namespace

TEST_F(LandGL, ShellDrawsTexturedFromTheStartCamera) {
  EXPECT_NE(Land.FloorTex, 0u);
  for (GLuint list : {Land.MarkPointDL, Land.FloorDL, Land.ArrowDL}) EXPECT_TRUE(glIsList(list));
  PlaceStartCamera();
  Land.Draw(View);
  const auto pixels = Window.ReadPixels();
  std::set<uint32_t> colours;
  // Packs each pixel's red, green and blue into one number so that distinct colours can be
  // counted.
  for (const TPixel& p : pixels) colours.insert(p.R << 16 | p.G << 8 | p.B);
  // The floor, the ceiling and the wall fill most of the picture, with the picture's grain.
  EXPECT_GT(Window.CountLitPixels(), int(pixels.size()) / 2);
  EXPECT_GT(colours.size(), 50u);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(LandGL, DrawingLeavesTheStateAsFound) {
  PlaceStartCamera();
  Land.Draw(View);
  Land.Update();
  Land.DrawPositionInfo(View, Window.Width(), Window.Height(), true, 3.0);
  // A depth of 1 on both stacks means every push made while drawing was popped.
  EXPECT_EQ(Integer(GL_MODELVIEW_STACK_DEPTH), 1);
  EXPECT_EQ(Integer(GL_PROJECTION_STACK_DEPTH), 1);
  EXPECT_EQ(Integer(GL_MATRIX_MODE), GL_MODELVIEW);
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  GLfloat anisotropy = 0;
  glBindTexture(GL_TEXTURE_2D, Land.FloorTex);
  glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
  EXPECT_EQ(anisotropy, 1.0f) << "the sharpening of the floor was left on the texture";
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(LandGL, NeedlePointsNorth) {
  // Red tip on the side where +Y lies on the screen, blue tip opposite.
  struct TCase {
    double Heading;
    int RedX, RedY, BlueX, BlueY;  // offsets from the needle's centre
  };
  // At heading 90 north lies to the left, so the red tip moves to -12 in X and the blue one to
  // +12.
  const TCase cases[] = {{0, 0, 12, 0, -12}, {90, -12, 0, 12, 0}, {180, 0, -12, 0, 12}};
  for (const TCase& c : cases) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    View.AngH = c.Heading;
    Land.DrawPositionInfo(View, Window.Width(), Window.Height(), false, 0);
    const int cx = 25, cy = Window.Height() - 30;
    const TPixel red = Window.ReadPixel(cx + c.RedX, cy + c.RedY);
    const TPixel blue = Window.ReadPixel(cx + c.BlueX, cy + c.BlueY);
    EXPECT_GT(red.R, red.B + 60) << c.Heading;
    EXPECT_GT(blue.B, blue.R + 60) << c.Heading;
  }
}

TEST_F(LandGL, WireFrameSwitchesFrontFacesOnlyWhenChanged) {
  auto frontMode = [] {
    GLint modes[2] = {};
    glGetIntegerv(GL_POLYGON_MODE, modes);
    return modes[0];
  };
  Land.SetWireFrame(true);
  EXPECT_TRUE(Land.WireFrame());
  EXPECT_EQ(frontMode(), GL_LINE);
  Land.SetWireFrame(false);
  EXPECT_EQ(frontMode(), GL_FILL);

  // Writing the current value changes no drawing state.
  glPolygonMode(GL_FRONT, GL_POINT);
  // The flag is already false, so the mode set just above survives.
  Land.SetWireFrame(false);
  EXPECT_EQ(frontMode(), GL_POINT);
}
