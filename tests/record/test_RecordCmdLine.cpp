// The recording's rows of the command line: what they read, and what they refuse before any
// window or file is opened.
#include <gtest/gtest.h>

#include "app/uCmdLine.h"

namespace {
// Argument zero, the program's name, is prepended so each case lists only what a user would type.
TCmdParse Parse(std::vector<std::string> Args) {
  Args.insert(Args.begin(), "sparkfall");
  return ParseCmdLine(Args);
}
}  // namespace

TEST(RecordCmdLine, ReadsTheRecordingsOptions) {
  // Both option forms, "--name value" and "--name=value", are mixed to show each is read.
  const TCmdParse got = Parse({"--record", "out/clip.mp4", "--preset=2", "--seconds", "2.5", "--size=640x360",
                               "--fps", "60", "--crf=23", "--camera", "fixed"});
  // An empty Error means the parse succeeded; ASSERT stops the test before options of a failed
  // parse are read.
  ASSERT_EQ(got.Error, "");
  // The effects folder does not come from the command line; it is passed in and copied into
  // EffectsFolder.
  const TRecordOptions o = RecordOptionsOf(got.Line, "/effects/");
  EXPECT_EQ(o.Out, "out/clip.mp4");
  EXPECT_EQ(o.Preset, 2);
  EXPECT_EQ(o.EffectsFolder, "/effects/");
  EXPECT_EQ(o.Seconds, 2.5);
  EXPECT_EQ(o.Width, 640);
  EXPECT_EQ(o.Height, 360);
  EXPECT_EQ(o.Fps, 60);
  EXPECT_EQ(o.Crf, 23);
  EXPECT_TRUE(o.FixedCamera);
  // An empty answer means these options can be recorded.
  EXPECT_EQ(RecordOptionsProblem(o), "");

  // Alone, --record takes the defaults, an effect and a route by name.
  const TCmdParse plain = Parse({"--effect=Mine", "--route", "r.txt", "--record=frames/"});
  ASSERT_EQ(plain.Error, "");
  const TRecordOptions d = RecordOptionsOf(plain.Line, "/e/");
  EXPECT_EQ(d.Effect, "Mine");
  EXPECT_EQ(d.Route, "r.txt");
  EXPECT_EQ(d.Out, "frames/");
  // Without --size, --fps and --seconds, the recording takes 1280x720 at 30 fps for 10 seconds.
  EXPECT_EQ(d.Width, 1280);
  EXPECT_EQ(d.Height, 720);
  EXPECT_EQ(d.Fps, 30);
  EXPECT_EQ(d.Seconds, 10);
  EXPECT_FALSE(d.FixedCamera);
}

TEST(RecordCmdLine, RefusesValuesThatCannotBeRecorded) {
  // Each case pairs arguments with a fragment of the expected error. Matching is by find, so a
  // fragment such as "(both even" need not give the whole message.
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--record=a.mp4", "--size=641x360"}, "invalid argument '641x360' for '--size' (both even"},
      {{"--record=a.mp4", "--size=8x8"}, "invalid argument '8x8' for '--size' (16 to 8192 pixels each)"},
      {{"--record=a.mp4", "--size=100000x100000"}, "for '--size' (16 to 8192"},
      {{"--record=a.mp4", "--size=640*360"}, "for '--size' (width x height"},
      {{"--record=a.mp4", "--size=640x"}, "for '--size' (width x height"},
      {{"--record=a.mp4", "--fps=0"}, "for '--fps' (a whole number from 1 to 240)"},
      {{"--record=a.mp4", "--fps=30.5"}, "for '--fps' (a whole number from 1 to 240)"},
      {{"--record=a.mp4", "--crf=52"}, "for '--crf' (a whole number from 0 to 51)"},
      {{"--record=a.mp4", "--seconds=0"}, "for '--seconds' (more than 0"},
      {{"--record=a.mp4", "--seconds=nan"}, "for '--seconds' (more than 0"},
      {{"--record=a.mp4", "--seconds=2s"}, "for '--seconds' (more than 0"},
      {{"--record=a.mp4", "--camera=top"}, "for '--camera' ('start' or 'fixed')"},
      {{"--record="}, "for '--record' (a file ending in .mp4"},
      {{"--record"}, "option '--record' requires an argument"},
      {{"--seconds=5"}, "option '--seconds' applies only with '--record'"},
      {{"--size=640x360", "--preset=1"}, "option '--size' applies only with '--record'"},
      {{"--record=a.mp4", "--camera=fixed", "--route=r.txt"}, "'--camera fixed' and '--route' cannot go together"},
  };
  for (const auto& [args, message] : cases) {
    const TCmdParse got = Parse(args);
    // On failure the message shows both the arguments and the whole error that came back.
    EXPECT_NE(got.Error.find(message), std::string::npos) << testing::PrintToString(args) << ": " << got.Error;
  }
}

TEST(RecordCmdLine, HelpListsTheRecordingsOptions) {
  const std::string help = UsageText();
  for (const char* option : {"--record=OUT", "--seconds=S", "--size=WxH", "--fps=F", "--crf=N", "--camera=start|fixed"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
}
