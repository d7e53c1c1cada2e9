// The recorder: the same frames every run, each after the tick count its schedule gives,
// and refusals for what cannot be recorded.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/uFrameSchedule.h"
#include "app/uFrameSink.h"
#include "app/uRecord.h"

namespace {

// Video and the OpenGL library stay loaded for the whole test process: unloading the driver
// with each recorder would leave the leak checker unable to tell the driver's own leftovers
// from ours.
const bool VideoKept = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;

// Keeps a hash of each frame and the tick count it was drawn at.
class TCapture : public TFrameSink {
 public:
  void Add(const TFrame& Frame) override {
    Hashes.push_back(std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(Frame.Rgb->data()), Frame.Rgb->size())));
    Ticks.push_back(Frame.Ticks);
    size_t lit = 0;
    for (uint8_t v : *Frame.Rgb) lit += v != 0;
    Lit.push_back(lit);
  }
  void Finish() override { Finished = true; }
  std::vector<size_t> Hashes, Lit;
  std::vector<int64_t> Ticks;
  bool Finished = false;
};

TRecordOptions Small() {
  TRecordOptions o;
  o.Out = "unused.mp4";
  o.Preset = 2;  // a burst standing still in front of the start camera
  o.Width = 96;
  o.Height = 64;
  o.Fps = 30;
  o.Seconds = 0.2;  // 6 frames: ticks 0, 3, 7, 10, 13, 17
  return o;
}

TCapture Record(const TRecordOptions& O, const TRecordHooks& Hooks = {}) {
  TCapture capture;
  TRecorder recorder(O);
  const TRecordResult r = recorder.Run(capture, Hooks);
  EXPECT_EQ(r.Frames, static_cast<int64_t>(capture.Hashes.size()));
  return capture;
}

}  // namespace

TEST(Recorder, TwoRunsGiveTheSameFramesEachAfterItsScheduledTicks) {
  ASSERT_TRUE(VideoKept) << SDL_GetError();
  const TCapture first = Record(Small());
  const TCapture second = Record(Small());
  ASSERT_EQ(first.Hashes.size(), 6u);
  EXPECT_TRUE(first.Finished);
  EXPECT_EQ(first.Hashes, second.Hashes);
  for (size_t k = 0; k < first.Ticks.size(); ++k)
    EXPECT_EQ(first.Ticks[k], TicksBeforeFrame(static_cast<int64_t>(k), 30)) << "frame " << k;
  // The burst shows: the picture changes from frame to frame, and the room is drawn at all.
  for (size_t k = 1; k < first.Hashes.size(); ++k) EXPECT_NE(first.Hashes[k], first.Hashes[k - 1]) << k;
  EXPECT_GT(first.Lit[0], 96u * 64u);
}

TEST(Recorder, StopsAfterTheFrameDuringWhichItWasAskedAndStillFinishes) {
  int asked = 0;
  TRecordHooks hooks;
  hooks.StopRequested = [&asked] { return ++asked == 2; };
  TCapture capture;
  TRecorder recorder(Small());
  const TRecordResult r = recorder.Run(capture, hooks);
  EXPECT_TRUE(r.Stopped);
  EXPECT_EQ(r.Frames, 2);
  EXPECT_TRUE(capture.Finished);
}

TEST(Recorder, RefusesWhatCannotBeRecorded) {
  const auto with = [](const std::function<void(TRecordOptions&)>& Change) {
    TRecordOptions o = Small();
    Change(o);
    return o;
  };
  const std::pair<const char*, TRecordOptions> bad[] = {
      {"odd width", with([](auto& o) { o.Width = 97; })},
      {"odd height", with([](auto& o) { o.Height = 63; })},
      {"tiny", with([](auto& o) { o.Width = o.Height = 8; })},
      {"huge", with([](auto& o) { o.Width = 100000; })},
      {"no frame rate", with([](auto& o) { o.Fps = 0; })},
      {"too many frames a second", with([](auto& o) { o.Fps = MaxRecordFps + 1; })},
      {"no length", with([](auto& o) { o.Seconds = 0; })},
      {"length not a number", with([](auto& o) { o.Seconds = std::nan(""); })},
      {"quality out of range", with([](auto& o) { o.Crf = 52; })},
      {"no such preset", with([](auto& o) { o.Preset = 11; })},
      {"preset and effect", with([](auto& o) { o.Effect = "Mine"; })},
      {"route and fixed camera", with([](auto& o) { o.Route = "Route.txt", o.FixedCamera = true; })},
      {"no output", with([](auto& o) { o.Out.clear(); })},
  };
  EXPECT_EQ(RecordOptionsProblem(Small()), "");
  for (const auto& [why, options] : bad) {
    EXPECT_NE(RecordOptionsProblem(options), "") << why;
    EXPECT_THROW(TRecorder{options}, ERecordInput) << why;
  }
  // Files named by the options are looked for when the recorder starts.
  EXPECT_THROW(TRecorder{with([](auto& o) { o.Preset = 0, o.Effect = "No such effect", o.EffectsFolder = "/nonexistent/"; })},
               ERecordInput);
  EXPECT_THROW(TRecorder{with([](auto& o) { o.Route = "/nonexistent/Route.txt"; })}, ERecordInput);
}
