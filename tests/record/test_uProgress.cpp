// What a recording prints while it runs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/uProgress.h"

// Seconds round to the nearest, so 59.6 shows 1:00. Hours appear only from 3600. Negative, NaN and
// infinite times show --:--.
TEST(Progress, ClockText) {
  const std::pair<double, const char*> rows[] = {
      {0, "0:00"},        {59.4, "0:59"},   {59.6, "1:00"},
      {3599.4, "59:59"},  {3600, "1:00:00"}, {3725, "1:02:05"},
      {-1, "--:--"},      {std::nan(""), "--:--"}, {std::numeric_limits<double>::infinity(), "--:--"},
  };
  for (const auto& [seconds, text] : rows) EXPECT_EQ(FormatClock(seconds), text) << seconds;
}

TEST(Progress, BarAndLineSayFramesSpeedAndTimeLeft) {
  struct Row {
    TProgress P;
    const char* Bar;
    const char* Line;
  };
  // Each TProgress reads as frames done, total and seconds taken. 30 frames in 10 s is 3.0 fps,
  // and 30 left at that speed take 0:10. 2999 frames left at 0.5 fps take 5998 s, shown as
  // 1:39:58.
  const Row rows[] = {
      {{30, 60, 10}, "[#####-----]  30/60 frames   3.0 fps   0:10 left", "30/60 frames (50%), 3.0 fps, 0:10 left"},
      {{0, 60, 0}, "[----------]  0/60 frames   0.0 fps   --:-- left", "0/60 frames (0%), 0.0 fps, --:-- left"},
      {{60, 60, 20}, "[##########]  60/60 frames   3.0 fps   0:00 left", "60/60 frames (100%), 3.0 fps, 0:00 left"},
      {{1, 3000, 2}, "[----------]  1/3000 frames   0.5 fps   1:39:58 left",
       "1/3000 frames (0%), 0.5 fps, 1:39:58 left"},
  };
  for (const Row& r : rows) {
    // The bar is 10 characters wide, so 30 of 60 frames fills 5.
    EXPECT_EQ(ProgressBar(r.P, 10), r.Bar);
    EXPECT_EQ(ProgressLine(r.P), r.Line);
  }
}
