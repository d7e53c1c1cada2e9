/*
 * Writes a recording's frames either into one MP4 through TVideoFile or as numbered PNG files in a
 * folder, chosen by OpenFrameSink from the shape of the output path. Both sinks write under a
 * hidden temporary name beside the target, unique by process id, and move it into place only in
 * Finish, so an unfinished recording leaves the target untouched. Add takes each frame, then
 * Finish is called once.
 */
#include "app/uFrameSink.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/uScreenshot.h"
#include "platform/uFiles.h"
#include "platform/uVideoFile.h"

namespace fs = std::filesystem;

namespace {

bool EndsWithMp4(const std::string& Out) {
  if (Out.size() < 4) return false;
  std::string ext = Out.substr(Out.size() - 4);
  // Case-insensitive, so "clip.MP4" counts as a video too.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".mp4";
}

// Out without trailing slashes, so that its last part names the file or the folder.
fs::path Trimmed(const std::string& Out) {
  std::string s = Out;
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return fs::path(s);
}

// A hidden name in Folder, unique to this process, for what becomes Name once finished.
fs::path TempBeside(const fs::path& Folder, const std::string& Name) {
  // E.g. Folder "clips", Name "a.mp4" and process 4242 give "clips/.a.mp4.recording-4242".
  return Folder / ("." + Name + ".recording-" + std::to_string(getpid()));
}

// A bare name such as "a.mp4" has no parent, so the current folder stands in.
fs::path FolderOf(const fs::path& Path) { return Path.has_parent_path() ? Path.parent_path() : fs::path("."); }

class TVideoSink : public TFrameSink {
 public:
  TVideoSink(const std::string& Out, int W, int H, int Fps, int Crf)
      : FOut(Out), FTemp(TempBeside(FolderOf(Out), fs::path(Out).filename().string())) {
    if (!fs::is_directory(FolderOf(Out))) throw EFileError("Cannot write " + Out + ": its folder does not exist.");
    try {
      FVideo = std::make_unique<TVideoFile>(FTemp.string(), W, H, Fps, Crf);
    } catch (const EVideoError& e) {
      // The message names the temporary file; the user asked for Out.
      const std::string why = e.what();
      // A message "X: reason" becomes "Cannot write Out: reason"; one with no ": " is appended
      // whole after "Cannot write Out: ".
      const size_t colon = why.rfind(": ");
      throw EVideoError("Cannot write " + Out + (colon == std::string::npos ? ": " + why : why.substr(colon)));
    }
  }
  void Add(const TFrame& Frame) override { FVideo->AddFrame(Frame.Rgb->data()); }
  void Finish() override {
    FVideo->Finish();
    std::error_code ec;
    fs::rename(FTemp, FOut, ec);
    if (ec) {
      // The finished temporary file is deleted when it cannot take Out's name, so no hidden file
      // stays behind.
      std::remove(FTemp.c_str());
      throw EFileError("Cannot write " + FOut + ": " + ec.message());
    }
  }

 private:
  std::string FOut;
  fs::path FTemp;
  std::unique_ptr<TVideoFile> FVideo;  // removes the temporary file unless finished
};

class TPngSink : public TFrameSink {
 public:
  // FInto reads FOut, which the member order initialises first.
  explicit TPngSink(const std::string& Out) : FOut(Trimmed(Out)), FInto(fs::is_directory(FOut)) {
    const fs::path parent = FInto ? FOut : FolderOf(FOut);
    FTemp = TempBeside(parent, FOut.filename().string());
    std::error_code ec;
    // create_directory returns false when FTemp already exists, and that is refused too rather
    // than writing into a leftover folder.
    if (!fs::is_directory(parent) || !fs::create_directory(FTemp, ec) || ec)
      throw EFileError("Cannot write " + Out + ": " +
                       (ec ? ec.message() : std::string("its folder does not exist or takes no new folder")));
  }
  ~TPngSink() override {
    std::error_code ec;
    if (!FTemp.empty()) fs::remove_all(FTemp, ec);
  }
  void Add(const TFrame& Frame) override {
    const std::string png = PngFromBottomUp(Frame.Width, Frame.Height, *Frame.Rgb);
    const fs::path path = FTemp / FrameFileName(Frame.Index);
    std::ofstream file(path, std::ios::binary);
    file.write(png.data(), static_cast<std::streamsize>(png.size()));
    file.close();
    // Checked after close so that a failure while flushing is caught; the message names the final
    // path, not the temporary one.
    if (!file) throw EFileError("Cannot write " + (FOut / FrameFileName(Frame.Index)).string());
  }
  // Into an existing folder the pictures move one by one (each replacing its namesake);
  // otherwise the whole temporary folder takes OUT's name.
  void Finish() override {
    std::error_code ec;
    if (FInto) {
      // A failing rename stops the loop: pictures already moved stay in FOut, and the rest stay in
      // FTemp, which the destructor removes since the throw below skips FTemp.clear.
      for (const fs::directory_entry& e : fs::directory_iterator(FTemp, ec)) {
        fs::rename(e.path(), FOut / e.path().filename(), ec);
        if (ec) break;
      }
    } else {
      fs::rename(FTemp, FOut, ec);
    }
    if (ec) throw EFileError("Cannot write " + FOut.string() + ": " + ec.message());
    if (FInto) fs::remove(FTemp, ec);  // empty by now
    // Cleared only after success, so the destructor no longer removes anything.
    FTemp.clear();
  }

 private:
  fs::path FOut;
  bool FInto;  // Out is an existing folder
  fs::path FTemp;
};

}  // namespace

TOutputKind OutputKindOf(const std::string& Out) {
  if (Out.empty()) return TOutputKind::Unknown;
  // A trailing slash means frames even for a folder not yet made; an existing folder means frames
  // whatever its name.
  if (Out.back() == '/' || fs::is_directory(Out)) return TOutputKind::Frames;
  return EndsWithMp4(Out) ? TOutputKind::Video : TOutputKind::Unknown;
}

std::unique_ptr<TFrameSink> OpenFrameSink(const std::string& Out, int Width, int Height, int Fps, int Crf) {
  switch (OutputKindOf(Out)) {
    case TOutputKind::Video: return std::make_unique<TVideoSink>(Out, Width, Height, Fps, Crf);
    case TOutputKind::Frames: return std::make_unique<TPngSink>(Out);
    case TOutputKind::Unknown: break;
  }
  throw EFileError("Cannot record into " + Out + ": give a file ending in .mp4, or a folder (ending in /) for PNG frames.");
}

std::string FrameFileName(int64_t Index) {
  char name[40];
  // Zero-padded to six digits, e.g. index 42 gives "frame-000042.png", so the names sort in frame
  // order.
  std::snprintf(name, sizeof name, "frame-%06lld.png", static_cast<long long>(Index));
  return name;
}
