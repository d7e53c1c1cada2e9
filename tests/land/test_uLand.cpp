/*
 * Checks the render/uLand.h pieces that need no GL context: PositionInfoTexts turns a view and a
 * window height into text items, MarkerScale and FrameTimeText map numbers to a scale and a
 * string, cLand keeps the peak frame time over each dozen ticks counted by Update, and
 * AnisotropyFor picks a filtering level from a renderer's name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/uLand.h"

namespace {
// The read-out's text at X on the row at Y, or "" when there is none.
std::string TextAt(const std::vector<TTextItem>& Texts, int32_t X, int32_t Y) {
  for (const TTextItem& t : Texts)
    if (t.X == X && t.Y == Y) return t.Text;
  return "";
}
}  // namespace

TEST(PositionInfo, CompassPointIsCentredAboveTheNeedle) {
  // One-letter points start at X 21 and two-letter ones at 17, on the row 10 below the top; 22.5
  // already rounds to NE while 22.4 stays N, 337.6 wraps back to N and -45 gives NW.
  const std::tuple<double, int32_t, std::string> cases[] = {
      {0, 21, "N"}, {45, 17, "NE"}, {22.5, 17, "NE"}, {22.4, 21, "N"},
      {90, 21, "E"}, {200, 21, "S"}, {337.6, 21, "N"}, {-45, 17, "NW"},
  };
  for (const auto& [heading, x, point] : cases) {
    TLandView view;
    view.AngH = heading;
    const auto texts = PositionInfoTexts(view, 600);
    EXPECT_EQ(texts.front(), (TTextItem{x, 590, point})) << heading;
  }
}

TEST(PositionInfo, NumbersFollowTheTopEdge) {
  TLandView view;
  view.Src = {-12.34, 1702.96, 458.25};
  view.AngH = 359.96;
  view.AngV = -8;
  view.VelFw = -3;
  view.VelLt = 12;
  view.VelVt = 0;
  // A height of 1 puts the rows below zero, yet they still sit 10 and 22 under the top edge;
  // 359.96 prints as 360.0° at one decimal, not wrapped to 0.0°.
  for (const int32_t h : {600, 300, 1}) {
    const auto texts = PositionInfoTexts(view, h);
    ASSERT_EQ(texts.size(), 9u);
    EXPECT_EQ(TextAt(texts, 50, h - 10), "360.0°");
    EXPECT_EQ(TextAt(texts, 100, h - 10), "-8.0°");
    EXPECT_EQ(TextAt(texts, 150, h - 10), "X -12.3");
    EXPECT_EQ(TextAt(texts, 220, h - 10), "Y 1703.0");
    EXPECT_EQ(TextAt(texts, 290, h - 10), "Z 458.3");
    EXPECT_EQ(TextAt(texts, 150, h - 22), "L 12.0");
    EXPECT_EQ(TextAt(texts, 220, h - 22), "F -3.0");
    EXPECT_EQ(TextAt(texts, 290, h - 22), "V 0.0");
  }
}

TEST(PositionInfo, MarkerScaleFollowsHeight) {
  // The cases fit Z / 100 held within [0.1, 1].
  const std::pair<double, double> cases[] = {{5, 0.1}, {-20, 0.1}, {10, 0.1}, {50, 0.5},
                                             {100, 1}, {250, 1}};
  for (auto [z, scale] : cases) EXPECT_DOUBLE_EQ(MarkerScale(z), scale) << z;
}

TEST(FrameTime, UnitSwitchesAboveOneMillisecond) {
  // Exactly 1 ms still prints in microseconds; only above it does the unit switch.
  const std::pair<double, const char*> cases[] = {
      {0, "Frame time: 0.0µs"},      {0.4, "Frame time: 400.0µs"}, {1, "Frame time: 1000.0µs"},
      {1.00001, "Frame time: 1.0ms"}, {12.34, "Frame time: 12.3ms"},
  };
  for (auto [ms, text] : cases) EXPECT_EQ(FrameTimeText(ms), text) << ms;
}

TEST(FrameTime, ShowsTheLargestOfTwelveTicksUntilTheNextTwelve) {
  cLand land;
  // The first twelve readings peak at 3.25, shown as 3.3ms; the second twelve peak at 0.3.
  const std::vector<double> readings = {0.4, 2.5, 0.7, 0.3, 0.2, 0.9, 3.25, 1.1, 0.5, 0.6, 0.8, 0.9,
                                        0.3, 0.2, 0.1, 0.2, 0.2, 0.2, 0.2,  0.2, 0.2, 0.2, 0.2, 0.2};
  std::vector<std::string> shown;
  for (double r : readings) {
    land.Update();
    const auto item = land.NextFrameTime(true, r);
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->X, 10);
    EXPECT_EQ(item->Y, 10);
    shown.push_back(item->Text);
  }
  // Until a dozen ends there is no peak yet, so the first eleven show zero; the twelfth tick's
  // reading already counts in the peak it shows.
  for (int i = 0; i < 11; ++i) EXPECT_EQ(shown[i], "Frame time: 0.0µs") << i;
  for (int i = 11; i < 23; ++i) EXPECT_EQ(shown[i], "Frame time: 3.3ms") << i;
  EXPECT_EQ(shown[23], "Frame time: 300.0µs");  // the second dozen peaked at 0.3
}

TEST(FrameTime, NothingWithoutFrameTiming) {
  cLand land;
  for (int i = 0; i < 12; ++i) {
    land.Update();
    EXPECT_FALSE(land.NextFrameTime(false, 5.0).has_value());
  }
  // The readings taken without timing left nothing behind.
  EXPECT_EQ(land.NextFrameTime(true, 0.0)->Text, "Frame time: 0.0µs");
}

TEST(Anisotropy, NoneOnSoftwareRasterizersUpToEightElsewhere) {
  struct TCase {
    const char* Renderer;
    float Largest, Expected;
  };
  // Only the software rasterizer names give 0; any other name, the empty one included, gets the
  // largest level capped at 8.
  const TCase cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", 16, 0},
      {"softpipe", 16, 0},
      {"Mesa DRI swrast", 8, 0},
      {"a hardware renderer", 16, 8},
      {"a smaller hardware renderer", 4, 4},
      {"", 16, 8},
  };
  for (const TCase& c : cases) EXPECT_EQ(AnisotropyFor(c.Renderer, c.Largest), c.Expected) << c.Renderer;
}
