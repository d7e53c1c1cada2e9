#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "render/uText.h"
#include "tests/support/GLTestWindow.h"

namespace {

struct TBox {
  int Count = 0, Left = 1 << 20, Right = -1, Bottom = 1 << 20, Top = -1;
};

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Window.Ok()) << Window.Error();
    const std::string font = DefaultTextFontFile();
    ASSERT_FALSE(font.empty()) << "Liberation Sans is not installed";
    ASSERT_TRUE(BuildTextFont(font, 10));
    ASSERT_NE(TextFontBase, 0u);
    PixelProjection();
    glColor3f(1, 1, 1);
  }
  void TearDown() override { FreeTextFont(); }

  void PixelProjection() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, Window.Width(), 0, Window.Height(), -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
  void Clear() { glClear(GL_COLOR_BUFFER_BIT); }
  // Where the lit pixels are, and how many; also checks they have no colour beyond Color.
  TBox LitBox(TPixel Color = {255, 255, 255, 255}) {
    TBox box;
    const std::vector<TPixel> pixels = Window.ReadPixels();
    for (int y = 0; y < Window.Height(); ++y)
      for (int x = 0; x < Window.Width(); ++x) {
        const TPixel& p = pixels[y * Window.Width() + x];
        if ((p.R | p.G | p.B) == 0) continue;
        EXPECT_TRUE(p.R <= Color.R && p.G <= Color.G && p.B <= Color.B) << x << "," << y;
        ++box.Count;
        box.Left = std::min(box.Left, x);
        box.Right = std::max(box.Right, x);
        box.Bottom = std::min(box.Bottom, y);
        box.Top = std::max(box.Top, y);
      }
    return box;
  }
  TBox Draw2D(const std::string& Text, int X = 20, int Y = 60) {
    Clear();
    WriteText2D(X, Y, Text);
    return LitBox();
  }
  TGLTestWindow Window;
};

TEST_F(TextTest, DegreeAndMicroSignsHaveTheirGlyphs) {
  const TBox degree = Draw2D("\u00B0");
  ASSERT_GT(degree.Count, 0);
  EXPECT_GE(degree.Bottom, 63);  // a small ring high above the baseline at y = 60
  EXPECT_LE(degree.Top, 70);
  EXPECT_GE(degree.Left, 20);

  const TBox micro = Draw2D("\u00B5");
  ASSERT_GT(micro.Count, 0);
  EXPECT_LT(micro.Bottom, 60);  // its tail hangs below the baseline
  EXPECT_GE(micro.Top, 63);

  const TBox unknown = Draw2D("?");
  EXPECT_NE(unknown.Count, degree.Count);
  EXPECT_NE(unknown.Count, micro.Count);
}

TEST_F(TextTest, CharactersFollowAlongTheBaseline) {
  const TBox one = Draw2D("H");
  const TBox three = Draw2D("HHH");
  ASSERT_GT(one.Count, 0);
  EXPECT_EQ(three.Count, 3 * one.Count);
  EXPECT_EQ(three.Left, one.Left);
  EXPECT_GT(three.Right, one.Right + 2 * (one.Right - one.Left));
  EXPECT_EQ(three.Bottom, 60);             // a capital stands on the baseline
  EXPECT_EQ(one.Top - one.Bottom + 1, 7);  // cap height of a 10-pixel em
}

TEST_F(TextTest, EmptyTextMovesOnlyTheRasterPosition) {
  EXPECT_EQ(Draw2D("").Count, 0);
  GLfloat pos[4];
  glGetFloatv(GL_CURRENT_RASTER_POSITION, pos);
  EXPECT_EQ(pos[0], 20);
  EXPECT_EQ(pos[1], 60);
  GLint listBase = -1;
  glGetIntegerv(GL_LIST_BASE, &listBase);
  EXPECT_EQ(listBase, 0);  // the list base is put back after every text
  Draw2D("x");
  glGetIntegerv(GL_LIST_BASE, &listBase);
  EXPECT_EQ(listBase, 0);
}

TEST_F(TextTest, ColourIsTheOneInEffectWhenThePositionIsSet) {
  Clear();
  glColor3f(1, 0, 0);
  WriteText2D(20, 60, "Red");
  glColor3f(0, 1, 0);  // too late for the text above
  const TBox red = LitBox({255, 0, 0, 255});
  EXPECT_GT(red.Count, 0);
}

TEST_F(TextTest, ThreeDimensionalPointsOutsideTheViewDrawNothing) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(60, 1, 1, 1000);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();  // the eye at the origin looking down -Z
  Clear();
  WriteText3D("Seen", 0, 0, -50);
  EXPECT_GT(LitBox().Count, 0);

  for (double z : {50.0, -2000.0}) {  // behind the eye, beyond the far plane
    Clear();
    WriteText3D("Hidden", 0, 0, z);
    EXPECT_EQ(LitBox().Count, 0) << z;
  }
  Clear();
  WriteText3D("Hidden", -200, 0, -50);  // far to the left: not even the part that would fit
  EXPECT_EQ(LitBox().Count, 0);
}

TEST_F(TextTest, TextStartingInsideIsCutAtTheEdge) {
  const TBox box = Draw2D("WWWWWWWWWWWWWWWWWWWW", Window.Width() - 20, 60);
  EXPECT_GT(box.Count, 0);
  EXPECT_EQ(box.Right, Window.Width() - 1);
}

TEST_F(TextTest, NothingIsWrittenWithoutAFont) {
  FreeTextFont();
  EXPECT_EQ(TextFontBase, 0u);
  EXPECT_EQ(Draw2D("No font").Count, 0);
  EXPECT_FALSE(BuildTextFont("/nonexistent/font.ttf", 10));
  EXPECT_EQ(TextFontBase, 0u);
  EXPECT_EQ(Draw2D("No font").Count, 0);
}

}  // namespace
