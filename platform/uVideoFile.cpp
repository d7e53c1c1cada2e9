/*
 * Writes RGB frames as H.264 video into an MP4 file through FFmpeg. The constructor builds the
 * muxer, encoder, converter and frame, opens the file and writes its header. AddFrame converts and
 * encodes one frame, and Finish drains the encoder, writes the trailer and closes the file. TState
 * owns every FFmpeg object and frees it in its destructor, so a throw partway through releases
 * whatever exists. An object destroyed before Finish completes deletes its file.
 */
#include "platform/uVideoFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cstdio>

namespace {
std::string AvError(int Code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(Code, text, sizeof text);
  return text;
}

void Check(int Code, const std::string& What) {
  if (Code < 0) throw EVideoError(What + ": " + AvError(Code));
}
}  // namespace

std::string VideoEncoderProblem() {
  if (avcodec_find_encoder_by_name(VideoEncoderName)) return "";
  return std::string("The FFmpeg libraries found have no H.264 encoder (") + VideoEncoderName +
         "); install Debian's libavcodec with it, or record PNG frames into a folder.";
}

struct TVideoFile::TState {
  AVFormatContext* Format = nullptr;
  AVCodecContext* Codec = nullptr;
  AVStream* Stream = nullptr;
  SwsContext* Scale = nullptr;
  AVFrame* Frame = nullptr;
  AVPacket* Packet = nullptr;
  bool FileOpen = false;
  ~TState() {
    // pb is reached through Format, so it has to be closed before Format is freed.
    if (FileOpen) avio_closep(&Format->pb);
    avformat_free_context(Format);
    avcodec_free_context(&Codec);
    sws_freeContext(Scale);
    av_frame_free(&Frame);
    av_packet_free(&Packet);
  }
};

TVideoFile::TVideoFile(const std::string& Path, int Width, int Height, int Fps, int Crf)
    : F(std::make_unique<TState>()), FPath(Path), FWidth(Width), FHeight(Height) {
  const AVCodec* codec = avcodec_find_encoder_by_name(VideoEncoderName);
  if (!codec) throw EVideoError(VideoEncoderProblem());
  // The encoder's statistics would break the progress line; errors still come through ours.
  av_log_set_level(AV_LOG_ERROR);
  Check(avformat_alloc_output_context2(&F->Format, nullptr, "mp4", Path.c_str()), "MP4 output");
  F->Codec = avcodec_alloc_context3(codec);
  F->Frame = av_frame_alloc();
  F->Packet = av_packet_alloc();
  if (!F->Codec || !F->Frame || !F->Packet) throw EVideoError("Out of memory for the video encoder.");
  AVCodecContext& c = *F->Codec;
  c.width = Width;
  c.height = Height;
  c.pix_fmt = AV_PIX_FMT_YUV420P;
  // pts counts frames: at Fps 30, frame 45 plays at 1.5 s. A gop_size of 60 allows at most two
  // seconds between keyframes.
  c.time_base = AVRational{1, Fps};
  c.framerate = AVRational{Fps, 1};
  c.gop_size = 2 * Fps;
  // The conversion below uses BT.601 coefficients in the limited range; say so, so that
  // players do not guess otherwise.
  c.colorspace = AVCOL_SPC_SMPTE170M;
  c.color_primaries = AVCOL_PRI_SMPTE170M;
  c.color_trc = AVCOL_TRC_SMPTE170M;
  c.color_range = AVCOL_RANGE_MPEG;
  if (F->Format->oformat->flags & AVFMT_GLOBALHEADER) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  av_opt_set(c.priv_data, "preset", "medium", 0);
  av_opt_set_int(c.priv_data, "crf", Crf, 0);
  Check(avcodec_open2(F->Codec, codec, nullptr), "H.264 encoder");
  F->Stream = avformat_new_stream(F->Format, nullptr);
  if (!F->Stream) throw EVideoError("Out of memory for the video stream.");
  // avformat_write_header may change the stream's time base, which is why Send rescales every
  // packet.
  F->Stream->time_base = c.time_base;
  F->Stream->avg_frame_rate = c.framerate;
  Check(avcodec_parameters_from_context(F->Stream->codecpar, F->Codec), "video stream");
  F->Scale = sws_getContext(Width, Height, AV_PIX_FMT_RGB24, Width, Height, AV_PIX_FMT_YUV420P, SWS_BICUBIC,
                            nullptr, nullptr, nullptr);
  if (!F->Scale) throw EVideoError("No conversion from RGB to YUV 4:2:0 at this size.");
  F->Frame->format = c.pix_fmt;
  F->Frame->width = Width;
  F->Frame->height = Height;
  Check(av_frame_get_buffer(F->Frame, 0), "video frame");
  Check(avio_open(&F->Format->pb, Path.c_str(), AVIO_FLAG_WRITE), "Cannot create " + Path);
  // Set only after a successful open, so the destructor never closes a pb that was not opened.
  F->FileOpen = true;
  try {
    Check(avformat_write_header(F->Format, nullptr), "Cannot write " + Path);
  } catch (...) {
    // Freeing the state closes the file before it is removed. The object's own destructor does not
    // run for a constructor that throws.
    F.reset();
    std::remove(Path.c_str());
    throw;
  }
}

TVideoFile::~TVideoFile() {
  // FFinished is set only at the end of Finish, so after a Finish that threw, the file is removed
  // here too.
  if (FFinished) return;
  F.reset();
  std::remove(FPath.c_str());
}

void TVideoFile::AddFrame(const uint8_t* Rgb) {
  // The encoder may still hold the previous frame's buffers, so the frame gets buffers of its own
  // before they are overwritten.
  Check(av_frame_make_writable(F->Frame), "video frame");
  // A negative stride walks OpenGL's bottom-first rows from the top of the picture.
  const int stride = -3 * FWidth;
  // With Width 4 and Height 2, top is Rgb + 12 and stride is −12, so the picture's top row is read
  // first.
  const uint8_t* top = Rgb + static_cast<size_t>(3) * FWidth * (FHeight - 1);
  sws_scale(F->Scale, &top, &stride, 0, FHeight, F->Frame->data, F->Frame->linesize);
  F->Frame->pts = FFrames++;
  Send(false);
}

void TVideoFile::Send(bool Flush) {
  // A null frame starts draining, and the encoder then hands out its remaining packets until
  // AVERROR_EOF. EAGAIN means it needs more input first.
  Check(avcodec_send_frame(F->Codec, Flush ? nullptr : F->Frame), "H.264 encoder");
  for (;;) {
    const int got = avcodec_receive_packet(F->Codec, F->Packet);
    if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
    Check(got, "H.264 encoder");
    av_packet_rescale_ts(F->Packet, F->Codec->time_base, F->Stream->time_base);
    F->Packet->stream_index = F->Stream->index;
    Check(av_interleaved_write_frame(F->Format, F->Packet), "Cannot write " + FPath);
  }
}

void TVideoFile::Finish() {
  Send(true);
  Check(av_write_trailer(F->Format), "Cannot write " + FPath);
  // Cleared before closing, so a failing avio_closep does not make the destructor close again.
  F->FileOpen = false;
  Check(avio_closep(&F->Format->pb), "Cannot write " + FPath);
  FFinished = true;
}
