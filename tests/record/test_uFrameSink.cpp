// Frame sinks: what lands on disk, under which name, and when.
#include <gtest/gtest.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <filesystem>
#include <fstream>
#include <set>

#include "app/uFrameSink.h"
#include "platform/uFiles.h"
#include "platform/uVideoFile.h"

namespace {

namespace fs = std::filesystem;
// Passed to every sink opened here, within the 0 to 51 range the command line accepts.
constexpr int Crf = 18;

class FrameSink : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep each test's folder apart. Removing it first drops
    // leftovers from a run that crashed.
    Dir = fs::temp_directory_path() / ("sinktest-" + std::to_string(getpid()) + "-" +
                                       testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  void TearDown() override { fs::remove_all(Dir); }
  // Lists one folder, not its subfolders. A set makes comparisons exact regardless of order, so
  // any stray temporary file fails the test.
  std::set<std::string> Names(const fs::path& Folder) const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(Folder)) names.insert(e.path().filename().string());
    return names;
  }
  fs::path Dir;
};

// W x H, rows bottom first: the upper half of the picture white, the lower half black.
std::vector<uint8_t> TopWhite(int W, int H) {
  std::vector<uint8_t> rgb(static_cast<size_t>(W) * H * 3, 0);
  // Rows run bottom first, so rows H/2 to H-1 are the top half; for H = 16, rows 8 to 15 are
  // white.
  for (int row = H / 2; row < H; ++row)
    std::fill_n(rgb.begin() + static_cast<ptrdiff_t>(row) * W * 3, W * 3, uint8_t{255});
  return rgb;
}

struct TDecoded {
  std::string Codec;
  int Frames = 0, Width = 0, Height = 0;
  AVPixelFormat Format = AV_PIX_FMT_NONE;
  // The defaults are values no expectation accepts, so a file that cannot be opened fails every
  // check.
  int TopLuma = -1, BottomLuma = -1;  // of the first frame, middle column
};

// Decodes every frame of Path with FFmpeg's libraries.
TDecoded Decode(const std::string& Path) {
  TDecoded d;
  AVFormatContext* format = nullptr;
  // A file that cannot be opened returns the defaults, with Frames 0.
  if (avformat_open_input(&format, Path.c_str(), nullptr, nullptr) < 0) return d;
  avformat_find_stream_info(format, nullptr);
  // The video is taken to be the first stream.
  const AVCodecParameters* par = format->streams[0]->codecpar;
  const AVCodec* codec = avcodec_find_decoder(par->codec_id);
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(ctx, par);
  avcodec_open2(ctx, codec, nullptr);
  d.Codec = codec->name;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  // Takes frames until the decoder has none ready, recording size, format and two luma samples
  // only for the first.
  const auto drain = [&] {
    while (avcodec_receive_frame(ctx, frame) == 0) {
      if (d.Frames++ == 0) {
        d.Width = frame->width;
        d.Height = frame->height;
        d.Format = static_cast<AVPixelFormat>(frame->format);
        d.TopLuma = frame->data[0][frame->width / 2];
        // Plane 0 is luma. The last row's offset uses linesize, since rows may be padded beyond
        // the width.
        d.BottomLuma = frame->data[0][(frame->height - 1) * frame->linesize[0] + frame->width / 2];
      }
    }
  };
  while (av_read_frame(format, packet) >= 0) {
    avcodec_send_packet(ctx, packet);
    av_packet_unref(packet);
    drain();
  }
  // An empty packet flushes the decoder, so frames it still holds are counted too.
  avcodec_send_packet(ctx, nullptr);
  drain();
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&ctx);
  avformat_close_input(&format);
  return d;
}

void AddFrames(TFrameSink& Sink, int Count, int W, int H) {
  const std::vector<uint8_t> rgb = TopWhite(W, H);
  // Every frame points at the same pixel buffer.
  for (int k = 0; k < Count; ++k) Sink.Add({k, k * 3, W, H, &rgb});
}

}  // namespace

TEST(OutputKind, ByNameOrFolder) {
  EXPECT_EQ(OutputKindOf("clip.mp4"), TOutputKind::Video);
  // The extension is matched without regard to case.
  EXPECT_EQ(OutputKindOf("dir/Clip.MP4"), TOutputKind::Video);
  EXPECT_EQ(OutputKindOf("frames/"), TOutputKind::Frames);
  // An existing folder counts as a frame folder even without a trailing slash.
  EXPECT_EQ(OutputKindOf(fs::temp_directory_path().string()), TOutputKind::Frames);
  EXPECT_EQ(OutputKindOf("clip.avi"), TOutputKind::Unknown);
  EXPECT_EQ(OutputKindOf("mp4"), TOutputKind::Unknown);
  EXPECT_EQ(OutputKindOf(""), TOutputKind::Unknown);
}

TEST_F(FrameSink, VideoIsH264In420WithTheRightSideUpAndAppearsOnlyWhenFinished) {
  // An empty answer means an H.264 encoder is available; otherwise nothing below can pass.
  ASSERT_EQ(VideoEncoderProblem(), "");
  const std::string out = (Dir / "clip.mp4").string();
  {
    auto sink = OpenFrameSink(out, 32, 16, 30, Crf);
    AddFrames(*sink, 5, 32, 16);
    EXPECT_FALSE(fs::exists(out));  // still under its temporary name
    sink->Finish();
  }
  // After Finish only the final name is left; no temporary file remains beside it.
  EXPECT_EQ(Names(Dir), std::set<std::string>{"clip.mp4"});
  const TDecoded d = Decode(out);
  EXPECT_EQ(d.Codec, "h264");
  EXPECT_EQ(d.Frames, 5);
  EXPECT_EQ(d.Width, 32);
  EXPECT_EQ(d.Height, 16);
  EXPECT_EQ(d.Format, AV_PIX_FMT_YUV420P);
  EXPECT_GT(d.TopLuma, 200);  // OpenGL's last row is the picture's top
  EXPECT_LT(d.BottomLuma, 40);
}

TEST_F(FrameSink, UnfinishedOrFailedOutputLeavesNothingAndKeepsTheOldFile) {
  const std::string out = (Dir / "clip.mp4").string();
  std::ofstream(out) << "old clip";
  {
    // This sink is destroyed without Finish, as when a run fails partway.
    auto sink = OpenFrameSink(out, 32, 16, 30, Crf);
    AddFrames(*sink, 2, 32, 16);
  }  // a run that failed: never finished
  {
    auto frames = OpenFrameSink((Dir / "frames/").string(), 32, 16, 30, Crf);
    AddFrames(*frames, 2, 32, 16);
  }
  EXPECT_EQ(Names(Dir), std::set<std::string>{"clip.mp4"});
  // The file that was already there keeps its old bytes.
  EXPECT_EQ(ReadFileBytes(out, 100), "old clip");
  for (const std::string& bad : {Dir.string() + "/missing/clip.mp4", Dir.string() + "/missing/frames/",
                                Dir.string() + "/clip.avi"})
    EXPECT_THROW(OpenFrameSink(bad, 32, 16, 30, Crf), std::runtime_error) << bad;
  EXPECT_EQ(Names(Dir), std::set<std::string>{"clip.mp4"});
}

TEST_F(FrameSink, PngFramesMakeANewFolderOrJoinAnExistingOne) {
  auto fresh = OpenFrameSink((Dir / "new/").string(), 8, 4, 30, Crf);
  AddFrames(*fresh, 3, 8, 4);
  // The new folder does not exist until Finish.
  EXPECT_FALSE(fs::exists(Dir / "new"));
  fresh->Finish();
  EXPECT_EQ(Names(Dir / "new"),
            (std::set<std::string>{"frame-000000.png", "frame-000001.png", "frame-000002.png"}));
  // A PNG file's bytes 1 to 3 spell "PNG".
  EXPECT_EQ(ReadFileBytes((Dir / "new/frame-000001.png").string(), 1 << 20).substr(1, 3), "PNG");

  fs::create_directory(Dir / "old");
  std::ofstream(Dir / "old/notes.txt") << "mine";
  // An existing folder is joined: numbering starts at 000000 again, and files already there are
  // kept.
  auto into = OpenFrameSink((Dir / "old").string(), 8, 4, 30, Crf);
  AddFrames(*into, 2, 8, 4);
  into->Finish();
  EXPECT_EQ(Names(Dir / "old"), (std::set<std::string>{"frame-000000.png", "frame-000001.png", "notes.txt"}));
  EXPECT_EQ(ReadFileBytes((Dir / "old/notes.txt").string(), 100), "mine");
}
