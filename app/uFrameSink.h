// Where the frames of a recording go: an H.264 video (OUT ending in ".mp4") or numbered PNG
// pictures in a folder (OUT naming a folder, or ending in '/'). Either is written under a
// temporary name beside OUT and takes OUT's name only when finished, so a run that fails
// leaves nothing under the asked name and an existing file there is never half overwritten.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class TOutputKind { Video, Frames, Unknown };
// Video for a name ending in ".mp4" (any case), Frames for one ending in '/' or naming an
// existing folder, Unknown otherwise.
TOutputKind OutputKindOf(const std::string& Out);

// One picture: Width x Height RGB bytes, rows bottom first as OpenGL reads them. Ticks is the
// simulation's tick count when it was drawn.
struct TFrame {
  int64_t Index = 0;
  int64_t Ticks = 0;
  int Width = 0, Height = 0;
  const std::vector<uint8_t>* Rgb = nullptr;
};

class TFrameSink {
 public:
  virtual ~TFrameSink() = default;  // a sink never finished removes what it wrote
  // Throws on a write failure (the run then ends without a file under OUT).
  virtual void Add(const TFrame& Frame) = 0;
  // Closes what was written so that it plays (or every picture is whole) and gives it OUT's
  // name; OUT's old file, if any, is replaced. Throws when that fails.
  virtual void Finish() = 0;
};

// The sink for Out. Throws EFileError (platform/uFiles.h) or EVideoError
// (platform/uVideoFile.h) with the user's message when Out's kind is unknown, its folder does
// not exist or takes no new file, or no video can be encoded; nothing is then created.
std::unique_ptr<TFrameSink> OpenFrameSink(const std::string& Out, int Width, int Height, int Fps, int Crf);

// "frame-000042.png": the name of picture Index in a folder of frames.
std::string FrameFileName(int64_t Index);
