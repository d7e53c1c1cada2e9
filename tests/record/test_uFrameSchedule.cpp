// The recording's clock: which tick and camera move each frame comes after.
#include <gtest/gtest.h>

#include "app/uFrameSchedule.h"

TEST(FrameSchedule, FramesComeAfterTheRoundedTickCount) {
  struct Row {
    int64_t Frame;
    int Fps;
    int64_t Ticks, CameraSteps;
  };
  const Row rows[] = {
      {0, 30, 0, 0},       {1, 30, 3, 1},   {2, 30, 7, 3},          {3, 30, 10, 4},
      {1, 24, 4, 2},       {1, 60, 2, 1},   {1, 40, 3, 1},          // 2.5 ticks: a half rounds up
      {1, 200, 1, 0},      {30, 30, 100, 40}, {7, 7, 100, 40},
      {3600 * 30, 30, 360000, 144000},      {1, 1, 100, 40},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "frame " << r.Frame << " at " << r.Fps << " fps");
    EXPECT_EQ(TicksBeforeFrame(r.Frame, r.Fps), r.Ticks);
    EXPECT_EQ(CameraStepsBeforeFrame(r.Frame, r.Fps), r.CameraSteps);
  }
}

// Whatever the rate, a whole second of frames is exactly a second of ticks (no drift), and
// the tick count never goes back.
TEST(FrameSchedule, NeverDriftsAndNeverGoesBack) {
  for (int fps = 1; fps <= 240; ++fps) {
    SCOPED_TRACE(fps);
    int64_t before = 0;
    for (int64_t k = 0; k <= 3 * fps; ++k) {
      const int64_t ticks = TicksBeforeFrame(k, fps);
      ASSERT_GE(ticks, before);
      ASSERT_LE(ticks - before, (RecordTicksPerSecond + fps - 1) / fps);
      before = ticks;
    }
    EXPECT_EQ(TicksBeforeFrame(3 * fps, fps), 3 * RecordTicksPerSecond);
    EXPECT_EQ(CameraStepsBeforeFrame(3 * fps, fps), 3 * CameraStepsPerSecond);
  }
}

TEST(FrameSchedule, FrameCountRoundsTheLength) {
  EXPECT_EQ(FrameCount(2, 30), 60);
  EXPECT_EQ(FrameCount(1.5, 25), 38);
  EXPECT_EQ(FrameCount(0.01, 30), 1);  // a clip has at least one frame
  EXPECT_EQ(FrameCount(86400, 240), 86400 * 240);
}
