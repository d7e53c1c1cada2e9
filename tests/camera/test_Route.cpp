// Camera routes: the route file written and read, the errors the user sees, and playback.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include "CameraFixture.h"
#include "platform/uFiles.h"
#include "platform/uMsgBox.h"
#include "platform/uResources.h"

namespace {
// One message box that the code under test asked to show; SetUp's handler appends these to Shown
// instead of displaying them, so tests can check caption, text and icon.
struct TShown {
  std::string Caption, Text;
  TMsgIcon Icon;
};

// Each test gets a fresh temporary directory holding Route.txt, and every message box is captured;
// TearDown restores the previous handler and removes the directory.
class RouteTest : public CameraTest {
 protected:
  void SetUp() override {
    CameraTest::SetUp();
    // mkdtemp rewrites the trailing XXXXXX in place, so the buffer must be a writable array ending
    // in those six characters; a failure stops SetUp here.
    char dir[] = "/tmp/sf_route_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    fDir = dir;
    File = fDir + "/Route.txt";
    // The previous handler is kept so TearDown can put it back before the fixture, which the
    // lambda captures by this, goes away.
    fPrevious = SetMessageBoxHandler([this](const std::string& Caption, const std::string& Text,
                                            TMsgIcon Icon) { Shown.push_back({Caption, Text, Icon}); });
  }
  void TearDown() override {
    SetMessageBoxHandler(fPrevious);
    std::filesystem::remove_all(fDir);
  }

  // Truncates the file and writes the bytes exactly, in binary so line ends are not translated;
  // the temporary stream closes at the end of the statement, so the file is complete before the
  // next call reads it.
  void Write(const std::string& Bytes) const { std::ofstream(File, std::ios::binary) << Bytes; }
  // Returns the whole file as raw bytes; a missing file reads as an empty string.
  std::string Read() const {
    std::ifstream in(File, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Dereferences Cam.Route, so callers must know a route is present.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const TRteInfo& c : *Cam.Route) names.push_back(c.Name);
    return names;
  }
  // Flies until RoutePtr changes, at most Ticks ticks; returns the ticks taken or -1.
  int FlyToNext(int Ticks) {
    // The count is 1-based: if RoutePtr changes during the third Update, 3 is returned.
    const int32_t start = Cam.RoutePtr;
    for (int i = 1; i <= Ticks; ++i) {
      Cam.Update();
      if (Cam.RoutePtr != start) return i;
    }
    return -1;
  }

  std::string File;
  std::vector<TShown> Shown;

 private:
  std::string fDir;
  TMsgBoxHandler fPrevious;
};

// Field order, as the load test confirms: name, Src X Y Z, Dst X Y Z, AngH, AngV.
const std::string Line1 = "1;-8.9;-1420.6;290.5;-65.3;-1130.4;239.4;349.0;-9.8";
const std::string Line2 = "2;-192.9;-724.9;180.4;-275.7;-441.5;127.2;343.7;-10.2";
}  // namespace

TEST_F(RouteTest, AddRoutePtNumbersLinesAndEndsThemInCrLf) {
  Cam.Src = {1234.56, -0.04, 500};
  Cam.AngH = 0;
  Cam.AngV = 0;
  Cam.CalcUserDest();
  for (int i = 0; i < 3; ++i) Cam.AddRoutePt(File);
  // Dst is 300 ahead along Y, so 299.96 prints as 300.0; -0.04 rounds to 0.0 with no minus sign;
  // the names 1, 2, 3 come from the lines already in the file.
  const std::string tail = ";1234.6;0.0;500.0;1234.6;300.0;500.0;0.0;0.0\r\n";
  EXPECT_EQ(Read(), "1" + tail + "2" + tail + "3" + tail);
  EXPECT_TRUE(Shown.empty());
  EXPECT_FALSE(Cam.Route.has_value());  // the loaded route is not touched
}

TEST_F(RouteTest, AddRoutePtCountsEmptyLinesAndAnyLineEnd) {
  // Line1, an empty line, and Line2 ending in a lone CR count as three lines, so the new
  // checkpoint is numbered 4.
  Write(Line1 + "\n\n" + Line2 + "\r");
  Cam.AddRoutePt(File);
  const std::string text = Read();
  // The existing lines are written back with CRLF ends and the empty line is kept.
  EXPECT_EQ(text.substr(0, Line1.size() + 4), Line1 + "\r\n\r\n");
  // Searching back from three bytes before the end skips the final CRLF and finds the one before
  // the new line; two bytes past it the new line must start with "4;".
  EXPECT_EQ(text.substr(text.rfind("\r\n", text.size() - 3) + 2, 2), "4;");
  Cam.LoadRoute(File);
  // Loading skips the blank line, so the names jump from 2 to 4.
  EXPECT_EQ(Names(), (std::vector<std::string>{"1", "2", "4"}));
}

TEST_F(RouteTest, AddRoutePtShowsAWriteFailure) {
  // The parent directory does not exist, so the write must fail with one Error box and create
  // nothing.
  File = "/nonexistent-dir/Route.txt";
  Cam.AddRoutePt(File);
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0].Caption, "Error");
  EXPECT_EQ(Shown[0].Icon, TMsgIcon::Error);
  EXPECT_FALSE(FileExists(File));
}

TEST_F(RouteTest, LoadReadsEveryLineEndBlanksAndCommas) {
  // The second line checks that blanks around fields and the name are trimmed, that a comma is
  // read as a decimal point and that fields past the ninth are ignored; a lone CR and a last line
  // with no end are both accepted.
  Write(Line1 + "\r\n" + "x ; 1,5 ;2; 3;4;5;6;7;8;extra;fields\n\n" + "y;0;0;0;0;0;0;0;0\r" +
        "z;9;9;9;9;9;9;9;9");
  Cam.LoadRoute(File);
  ASSERT_TRUE(Cam.Route.has_value());
  EXPECT_TRUE(Cam.RouteLoaded);
  EXPECT_TRUE(Shown.empty());
  EXPECT_EQ(Names(), (std::vector<std::string>{"1", "x", "y", "z"}));
  const TRteInfo& first = (*Cam.Route)[0];
  EXPECT_EQ(first.Src.Y, -1420.6);
  EXPECT_EQ(first.Dst.Z, 239.4);
  EXPECT_EQ(first.AngH, 349.0);
  EXPECT_EQ(first.AngV, -9.8);
  const TRteInfo& second = (*Cam.Route)[1];
  EXPECT_EQ(second.Src.X, 1.5);
  EXPECT_EQ(second.Src.Z, 3);
  EXPECT_EQ(second.AngV, 8);
}

TEST_F(RouteTest, BadFieldStopsLoadingAndKeepsEarlierCheckpoints) {
  struct Case {
    std::string Line, Message;
  } cases[] = {
      {"3;1;2;abc;4;5;6;7;8", "'abc' is not a valid floating point value"},
      {"3;1;2;3", "'' is not a valid floating point value"},
      {"3;1;2;3;4;5;6;7;nan", "'nan' is not a valid floating point value"},
      {"3;  12abc;2;3;4;5;6;7;8", "'12abc' is not a valid floating point value"},
      {"   ", "'' is not a valid floating point value"},
  };
  for (const Case& c : cases) {
    Shown.clear();
    // The good line after the bad one would be a third checkpoint if loading went on; the expected
    // names show that it stops.
    Write(Line1 + "\r\n" + Line2 + "\r\n" + c.Line + "\r\n" + Line1 + "\r\n");
    Cam.LoadRoute(File);
    ASSERT_EQ(Shown.size(), 1u) << c.Line;
    EXPECT_EQ(Shown[0].Text, "\"" + File + "\", line 3: " + c.Message);
    EXPECT_EQ(Shown[0].Caption, "Error");
    EXPECT_EQ(Shown[0].Icon, TMsgIcon::Error);
    ASSERT_TRUE(Cam.Route.has_value());
    EXPECT_EQ(Names(), (std::vector<std::string>{"1", "2"})) << c.Line;
    EXPECT_FALSE(Cam.RouteLoaded);
    Cam.PlayRoute();
    EXPECT_FALSE(Cam.RoutePlaying);
  }
}

// A file that is missing drops the route already loaded (Route becomes empty) and shows no box.
TEST_F(RouteTest, MissingFileLeavesNoRouteAndSaysNothing) {
  Write(Line1 + "\r\n");
  Cam.LoadRoute(File);
  ASSERT_TRUE(Cam.RouteLoaded);
  Cam.LoadRoute(File + ".missing");
  EXPECT_FALSE(Cam.Route.has_value());
  EXPECT_FALSE(Cam.RouteLoaded);
  EXPECT_TRUE(Shown.empty());
}

TEST_F(RouteTest, AFileWithNoCheckpointIsRefused) {
  // Both the empty file and one holding only line ends have no checkpoint.
  for (const std::string bytes : {"", "\r\n\n\r"}) {
    Write(Line1 + "\r\n");
    Cam.LoadRoute(File);  // a loaded route that the refused file must replace
    Shown.clear();
    Write(bytes);
    Cam.LoadRoute(File);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].Text, "\"" + File + "\" holds no checkpoint: a route needs at least one line");
    EXPECT_FALSE(Cam.RouteLoaded);
    Cam.PlayRoute();
    EXPECT_FALSE(Cam.RoutePlaying);
  }
  // F8 may start a route in an empty file, and it loads.
  Write("");
  Shown.clear();
  // AddRoutePt returns the new checkpoint's number, here 1; the later tests treat 0 as nothing
  // added.
  EXPECT_EQ(Cam.AddRoutePt(File), 1);
  Cam.LoadRoute(File);
  EXPECT_TRUE(Shown.empty());
  EXPECT_TRUE(Cam.RouteLoaded);
}

TEST_F(RouteTest, PausedPlaybackWithNoRouteLocksTheControls) {
  Cam.RoutePlaying = true;  // F6 with nothing loaded
  Cam.KeyDown(VK_UP, 0);
  Cam.MouseWheel(15);
  for (int i = 0; i < 5; ++i) Cam.Update();
  // The eye stays at the start placement, so the up key and the wheel are ignored while playback
  // is on.
  EXPECT_EQ(Cam.Src.Y, -2000);
  EXPECT_EQ(Cam.Src.Z, 500);
  EXPECT_EQ(Cam.VelFw, 0);
  EXPECT_EQ(Cam.VelVt, 30);  // neither grows nor decays
  Cam.RoutePlaying = false;
  // Once playback is off, the up key still held speeds the camera up on the very first tick.
  Cam.Update();
  EXPECT_EQ(Cam.VelFw, 5);
}

TEST_F(RouteTest, OneCheckpointRouteFliesThereAndStopsForGood) {
  Write("only;0;-1000;600;0;-700;600;0;0\r\n");
  Cam.LoadRoute(File);
  Cam.PlayRoute();
  ASSERT_TRUE(Cam.RoutePlaying);
  // Playback starts the route's look-at point from the camera's current one.
  EXPECT_EQ(Cam.RteDst.Y, Cam.Dst.Y);
  const int ticks = FlyToNext(1000);
  ASSERT_GT(ticks, 0);
  // FlyToNext returns when RoutePtr moves on, which here means arrival at the only checkpoint.
  EXPECT_LE(Dist3D(Cam.Src.X, Cam.Src.Y, Cam.Src.Z, 0, -1000, 600), 100);
  EXPECT_GT(ticks, 180);  // about 900 units at up to 5 per tick
  // After the last checkpoint playback stays on, but the eye no longer moves and the keys do
  // nothing.
  const TVertex stop = Cam.Src;
  Cam.KeyDown(VK_UP, 0);
  for (int i = 0; i < 50; ++i) Cam.Update();
  EXPECT_TRUE(Cam.RoutePlaying);
  EXPECT_EQ(Cam.Src.X, stop.X);
  EXPECT_EQ(Cam.Src.Y, stop.Y);
  EXPECT_EQ(Cam.Src.Z, stop.Z);
  EXPECT_EQ(Cam.VelFw, 0);
}

TEST_F(RouteTest, PlaybackSteersGraduallyAndLoopsBackToTheFirstCheckpoint) {
  Write("a;0;0;500;0;300;500;0;0\r\nb;0;1500;500;300;1500;500;90;0\r\n");
  Cam.LoadRoute(File);
  Cam.PlayRoute();
  Cam.Update();
  // The eye starts at rest: one tick moves each component by at most 0.05.
  EXPECT_LE(std::abs(Cam.RteSrcMod.X), 0.05);
  EXPECT_NEAR(Cam.RteSrcMod.Y, 0.05, 1e-12);
  // Dir stays a unit vector while steering.
  EXPECT_NEAR(VecLength(Cam.Dir), 1, 1e-12);
  std::vector<int32_t> visited;
  for (int leg = 0; leg < 4; ++leg) {
    ASSERT_GT(FlyToNext(5000), 0) << "leg " << leg;
    visited.push_back(Cam.RoutePtr);
    // RoutePtr passes through 2, one past the last index, and the next Update wraps it to 0, so
    // the recorded sequence only holds 0 and 1.
    if (Cam.RoutePtr == 2) {
      Cam.Update();  // wraps to the first checkpoint
      visited.back() = Cam.RoutePtr;
    }
  }
  EXPECT_EQ(visited, (std::vector<int32_t>{1, 0, 1, 0}));
  // The speed along Y never goes above 5 per tick.
  for (int i = 0; i < 100; ++i) {
    Cam.Update();
    EXPECT_LE(std::abs(Cam.RteSrcMod.Y), 5 + 1e-12);
  }
}

TEST_F(RouteTest, ArrivalCountsTheHeightToo) {
  // The horizontal distance is 0 but the distance in 3D is 120, so one tick must leave RoutePtr at
  // 0 and move the eye instead of counting an arrival.
  Write("up;0;-2000;620;0;-1700;620;0;0\r\n");  // straight above the eye, 120 higher
  Cam.LoadRoute(File);
  Cam.PlayRoute();
  Cam.Update();
  EXPECT_EQ(Cam.RoutePtr, 0);
  EXPECT_NE(Cam.Src.Y, -2000);
}

// The look-at point has half the eye's way to go along Y, so it settles near half the speed.
TEST_F(RouteTest, LookAtPointPacesItselfByTheEyesRemainingWay) {
  Cam.Src = {0, 0, 500};
  Cam.AngH = 0;
  Cam.AngV = 0;
  Cam.CalcUserDest();  // looks at (0, 300, 500)
  Write("c;0;1000;500;0;800;500;0;0\r\n");
  Cam.LoadRoute(File);
  Cam.PlayRoute();
  for (int i = 0; i < 80; ++i) Cam.Update();
  EXPECT_NEAR(Cam.RteSrcMod.Y, 4, 1e-9);
  EXPECT_GT(Cam.RteDstMod.Y, 2);
  EXPECT_LT(Cam.RteDstMod.Y, 2.6);
  EXPECT_EQ(Cam.RteDstMod.X, 0);
  EXPECT_NEAR(Cam.Dst.Y - Cam.Src.Y, 300, 1e-9);  // Dist stays, the view follows RteDst
  // Everything moves along Y, so the heading stays at 0.
  EXPECT_NEAR(Cam.AngH, 0, 1e-9);
}

TEST_F(RouteTest, PlayRouteStopsKeepingStateAndRestartsFromTheFirst) {
  Write(Line1 + "\r\n" + Line2 + "\r\n");
  Cam.LoadRoute(File);
  Cam.PlayRoute();
  for (int i = 0; i < 40; ++i) Cam.Update();
  const TVertex mod = Cam.RteSrcMod;
  // A second call stops playback and keeps the speed it had reached.
  Cam.PlayRoute();
  EXPECT_FALSE(Cam.RoutePlaying);
  EXPECT_EQ(Cam.RteSrcMod.Y, mod.Y);
  Cam.RoutePtr = 1;
  // Starting again resets RoutePtr to the first checkpoint and the speed to 0.
  Cam.PlayRoute();
  EXPECT_TRUE(Cam.RoutePlaying);
  EXPECT_EQ(Cam.RoutePtr, 0);
  EXPECT_EQ(Cam.RteSrcMod.Y, 0);
  Cam.ResetPos();  // playback goes on from the start placement
  Cam.Update();
  EXPECT_TRUE(Cam.RoutePlaying);
  // One tick after the reset moves the eye from the start Y of -2000 by exactly one step of
  // RteSrcMod.Y.
  EXPECT_NEAR(Cam.Src.Y, -2000 + Cam.RteSrcMod.Y, 1e-9);
}

TEST_F(RouteTest, DefaultRouteIsWrittenByteForByteThenLoaded) {
  // The default route is the resource named RouteFile; its bytes are what LoadDefaultRoute writes
  // when the file is absent.
  const TResource res = FindResource("BINARY", "RouteFile");
  ASSERT_EQ(res.Status, TResStatus::Ok);
  Cam.LoadDefaultRoute(File);
  EXPECT_TRUE(Shown.empty());
  EXPECT_EQ(Read(), std::string(reinterpret_cast<const char*>(res.Data), res.Size));
  EXPECT_EQ(Read().size(), 931u);
  ASSERT_TRUE(Cam.RouteLoaded);
  std::vector<std::string> expected;
  for (int i = 1; i <= 18; ++i) expected.push_back(std::to_string(i));
  EXPECT_EQ(Names(), expected);
  EXPECT_EQ((*Cam.Route)[17].Src.X, 508.9);
  EXPECT_EQ((*Cam.Route)[17].AngV, -13.9);

  Write(Line2 + "\r\n");  // an existing file is loaded as it is, never overwritten
  Cam.LoadDefaultRoute(File);
  EXPECT_EQ(Read(), Line2 + "\r\n");
  EXPECT_EQ(Names(), (std::vector<std::string>{"2"}));
}

TEST_F(RouteTest, DefaultRouteThatCannotBeWrittenIsShownAndNothingLoaded) {
  // Unlike a refused LoadRoute, a default route that cannot be written leaves the route already
  // loaded in place.
  Write(Line1 + "\r\n");
  Cam.LoadRoute(File);
  Cam.LoadDefaultRoute("/nonexistent-dir/Route.txt");
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0].Caption, "Error");
  EXPECT_TRUE(Cam.RouteLoaded);  // the route already loaded stays
  EXPECT_EQ(Names(), (std::vector<std::string>{"1"}));
}

TEST_F(RouteTest, FilesPastTheLimitsOrNotRegularAreRefusedWithTheirName) {
  std::string thousand, tooMany;
  // The messages and the extra name 1001 take MaxRoutePoints to be 1000.
  for (size_t i = 1; i <= MaxRoutePoints; ++i) thousand += std::to_string(i) + ";0;0;0;0;0;0;0;0\n";
  tooMany = thousand + "1001;0;0;0;0;0;0;0;0\n";
  struct Case {
    const char* What;
    std::function<void()> Make;
    std::string Reason;
  } cases[] = {
      {"a folder", [&] { std::filesystem::create_directory(File); }, "Cannot read file \"%\": Is a directory"},
      {"a file that never ends", [&] { std::filesystem::create_symlink("/dev/zero", File); },
       "Cannot read file \"%\": it is not a regular file"},
      {"a file too large", [&] { Write(Line1 + "\r\n" + std::string(MaxRouteBytes, '\n')); },
       "Cannot read file \"%\": it is larger than 1048576 bytes"},
      {"too many checkpoints", [&] { Write(tooMany); },
       "\"%\" holds more than 1000 checkpoints, the most a route can have"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // The previous case may have left a directory or a link at File, which Write could not
    // replace.
    std::filesystem::remove_all(File);
    Write(Line1 + "\r\n");
    Cam.LoadRoute(File);  // a loaded route that the refused file must replace
    Shown.clear();
    std::filesystem::remove_all(File);
    c.Make();
    Cam.LoadRoute(File);
    std::string reason = c.Reason;
    // Each reason uses % for the file's path.
    reason.replace(reason.find('%'), 1, File);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].Text, reason);
    // A refused file leaves an empty route that is present, unlike a missing file, which leaves
    // none.
    ASSERT_TRUE(Cam.Route.has_value());
    EXPECT_TRUE(Cam.Route->empty());
    EXPECT_FALSE(Cam.RouteLoaded);
  }
  std::filesystem::remove_all(File);
  Write(thousand);  // the limit itself loads
  Shown.clear();
  Cam.LoadRoute(File);
  EXPECT_TRUE(Shown.empty());
  EXPECT_TRUE(Cam.RouteLoaded);
  EXPECT_EQ(Cam.Route->size(), MaxRoutePoints);
  // At the limit AddRoutePt refuses, shows the same message and leaves the file byte for byte as
  // it was.
  Cam.AddRoutePt(File);  // and gets no more
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0].Text, "\"" + File + "\" holds more than 1000 checkpoints, the most a route can have");
  EXPECT_EQ(Read(), thousand);
}

TEST_F(RouteTest, ByteOrderMarkIsSkippedAndLongNamesAreCut) {
  // 1 << 19 is 524288 bytes, under the 1048576-byte limit, so only the name length is tested.
  Write("\xEF\xBB\xBF" + Line1 + "\r\n" + std::string(1 << 19, 'N') + ";0;0;0;0;0;0;0;0\r\n");
  Cam.LoadRoute(File);
  EXPECT_TRUE(Shown.empty());
  EXPECT_EQ(Names(), (std::vector<std::string>{"1", std::string(MaxRouteLabel, 'N')}));
}

TEST_F(RouteTest, AddRoutePtWritesThroughALinkAndKeepsTheFilesMode) {
  const std::string target = File + ".real";
  std::ofstream(target, std::ios::binary) << Line1 << "\r\n";
  // The target is made owner read and write only, so the check after AddRoutePt shows that the
  // mode is kept.
  std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::filesystem::create_symlink(target, File);
  Cam.AddRoutePt(File);
  EXPECT_TRUE(Shown.empty());
  // The link survives and the new line lands in its target, which then loads as checkpoints 1 and
  // 2.
  EXPECT_TRUE(std::filesystem::is_symlink(File));
  EXPECT_EQ(std::filesystem::status(target).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  Cam.LoadRoute(File);
  EXPECT_EQ(Names(), (std::vector<std::string>{"1", "2"}));
}

TEST(RouteLine, FormatAndParseAgree) {
  // Ties round away from zero (-1.25 gives -1.3, 0.15 gives 0.2), and 359.96 becomes 360.0 without
  // folding to 0.
  const std::string line = FormatRouteLine(12, {1234.56, -0.04, 500}, {-1.25, 0.15, 2}, 359.96, -8);
  EXPECT_EQ(line, "12;1234.6;0.0;500.0;-1.3;0.2;2.0;360.0;-8.0");
  // Parsing reads back the rounded values, not the ones given to FormatRouteLine.
  const TRteInfo info = ParseRouteLine(line);
  EXPECT_EQ(info.Name, "12");
  EXPECT_EQ(info.Src.X, 1234.6);
  EXPECT_EQ(info.Dst.X, -1.3);
  EXPECT_EQ(info.AngV, -8);
}

TEST(RouteLine, MarkersOfALongRouteAreTheNearestAndTheCurrentOne) {
  std::vector<TRteInfo> route(MaxRoutePoints);
  for (size_t i = 0; i < route.size(); ++i) route[i].Src = {static_cast<double>(i) * 10, 0, 0};
  auto range = [](size_t From, size_t To) {
    std::vector<size_t> r;
    for (size_t i = From; i < To; ++i) r.push_back(i);
    return r;
  };
  const std::vector<TRteInfo> shortRoute(route.begin(), route.begin() + MaxRouteMarkers);
  // A route no longer than MaxRouteMarkers shows every checkpoint, wherever the eye is.
  EXPECT_EQ(RouteMarkersShown(shortRoute, {1e6, 0, 0}, 0), range(0, MaxRouteMarkers));
  EXPECT_EQ(RouteMarkersShown(route, {-5, 0, 0}, 0), range(0, MaxRouteMarkers));
  // Far past the end, the nearest MaxRouteMarkers - 1 come from the end, and the current
  // checkpoint 0 is added; the list is in ascending index order.
  EXPECT_EQ(RouteMarkersShown(route, {1e6, 0, 0}, 0),  // the first is the current one
            [&] { auto r = range(MaxRoutePoints - MaxRouteMarkers + 1, MaxRoutePoints);
                  r.insert(r.begin(), 0);
                  return r; }());
  std::vector<size_t> nearStart = range(0, MaxRouteMarkers - 1);
  nearStart.push_back(500);
  // With the eye at 0 and checkpoint 500 current, the nearest MaxRouteMarkers - 1 come first and
  // 500 is added last.
  EXPECT_EQ(RouteMarkersShown(route, {0, 0, 0}, 500), nearStart);
  // Around the middle, at equal distances, the earlier checkpoint goes first.
  EXPECT_EQ(RouteMarkersShown(route, {5000, 0, 0}, 99999), range(450, 550));
}

TEST(RouteLine, ApproachRuleMovesAtMostOneStep) {
  // From 0 the value moves 0.05 toward a target 5 away, in either direction.
  EXPECT_NEAR(RouteApproach(0, 5), 0.05, 1e-15);
  EXPECT_NEAR(RouteApproach(0, -5), -0.05, 1e-15);
  // A target within one step is reached exactly.
  EXPECT_EQ(RouteApproach(1, 1.03), 1.03);
  EXPECT_EQ(RouteApproach(1, 0.96), 0.96);
}

TEST_F(RouteTest, AddRoutePtLeavesAFileThatIsNoRouteAsItIs) {
  std::string utf16 = "\xFF\xFE";  // the route saved as UTF-16LE by a Windows editor
  // Each character is followed by a zero byte, after the two marker bytes.
  for (const char c : Line1 + "\r\n" + Line2 + "\r\n") utf16 += std::string{c, '\0'};
  std::string noise(4096, '\0');
  std::mt19937 random(24);
  // A fixed seed gives the same bytes on every run.
  for (char& c : noise) c = static_cast<char>(random());
  noise[0] = 'x';  // so that the bad line is the first
  struct Case {
    const char* What;
    std::string Bytes;
    size_t BadLine;
  } cases[] = {
      {"UTF-16", utf16, 1},
      {"random bytes", noise, 1},
      {"a bad third line", Line1 + "\n\n" + "3;1;2;abc;4;5;6;7;8\n", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Write(c.Bytes);
    Shown.clear();
    // 0 means no checkpoint was added, and the file must be left unchanged.
    EXPECT_EQ(Cam.AddRoutePt(File), 0);
    EXPECT_EQ(Read(), c.Bytes);
    ASSERT_EQ(Shown.size(), 1u);
    const std::string& text = Shown[0].Text;
    // rfind with position 0 only matches at the start, so this checks the message's opening.
    EXPECT_EQ(text.rfind("No checkpoint was added: \"" + File + "\", line " + std::to_string(c.BadLine) + ": '", 0),
              0u)
        << text;
    EXPECT_NE(text.find("' is not a valid floating point value. The file was left as it was."), std::string::npos)
        << text;
    // F4 refuses it with the file's name too.
    Shown.clear();
    Cam.LoadRoute(File);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].Text.rfind("\"" + File + "\", line " + std::to_string(c.BadLine) + ": '", 0), 0u);
  }
}

// Programs in one folder pressing F8 at the same moment: each line lands, numbered in turn.
TEST_F(RouteTest, AddRoutePtFromSeveralProcessesLosesNoLine) {
  constexpr int Processes = 3, Points = 60;
  std::vector<pid_t> children;
  for (int p = 0; p < Processes; ++p) {
    // Each child inherits a copy of the fixture, with its own Cam and Shown, but all write the
    // same File.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      Cam.Src.X = p;  // marks whose line it is
      int failed = 0;
      for (int i = 0; i < Points; ++i) {
        // Counts the calls that added nothing.
        failed += Cam.AddRoutePt(File) == 0;
        // A pause, as between key presses: a writer in a tight loop would take the lock
        // again before a waiting one looks.
        usleep(2000);
      }
      for (const TShown& shown : Shown) fprintf(stderr, "writer %d: %s\n", p, shown.Text.c_str());
      // _exit ends the child at once; returning would run the rest of the test program in the
      // child, including TearDown, which deletes the shared directory.
      _exit(failed == 0 && Shown.empty() ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer saw an error";
  }
  Cam.LoadRoute(File);
  ASSERT_TRUE(Cam.RouteLoaded);
  // 3 processes with 60 points each give 180 lines.
  ASSERT_EQ(Cam.Route->size(), size_t{Processes * Points});
  int perProcess[Processes] = {};
  for (size_t i = 0; i < Cam.Route->size(); ++i) {
    const TRteInfo& c = (*Cam.Route)[i];
    // Names 1 to 180 in file order show that no number was reused or skipped under contention.
    EXPECT_EQ(c.Name, std::to_string(i + 1));
    // Src.X is the child's index, so each child's 60 lines are counted.
    ++perProcess[static_cast<int>(c.Src.X)];
  }
  for (const int n : perProcess) EXPECT_EQ(n, Points);
}
