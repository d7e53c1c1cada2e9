// H.264 video in an MP4 file, written through FFmpeg's libraries: RGB frames in, 4:2:0 YUV
// (the form every player takes) out, at a fixed frame rate and a constant quality.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

class EVideoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The H.264 encoder the files are made with.
inline constexpr const char* VideoEncoderName = "libx264";
// Why no video can be written with the FFmpeg libraries this program runs with ("" when it can).
std::string VideoEncoderProblem();

class TVideoFile {
 public:
  // Creates Path (an MP4 file whatever its name) for Width x Height frames (both even) at Fps
  // frames a second and quality Crf (the constant rate factor: 0 lossless, 51 the worst).
  // Throws EVideoError when the encoder or the file cannot be opened; nothing is then left at
  // Path that was not there.
  TVideoFile(const std::string& Path, int Width, int Height, int Fps, int Crf);
  // A file never finished is closed as it stands (not playable) and removed.
  ~TVideoFile();
  TVideoFile(const TVideoFile&) = delete;
  TVideoFile& operator=(const TVideoFile&) = delete;

  // Encodes the next frame: Width x Height RGB bytes, rows bottom first as OpenGL reads them.
  // Throws EVideoError when encoding or writing fails.
  void AddFrame(const uint8_t* Rgb);
  // Drains the encoder and writes the file's index: the file plays from here on. Throws
  // EVideoError when that fails.
  void Finish();
  int64_t FramesWritten() const { return FFrames; }

 private:
  struct TState;
  void Send(bool Flush);
  std::unique_ptr<TState> F;
  std::string FPath;
  int FWidth, FHeight;
  int64_t FFrames = 0;
  bool FFinished = false;
};
