#include "app/uRecordCommand.h"

#include <SDL.h>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <atomic>
#include <csignal>
#include <cstdio>

#include "app/uFrameSink.h"
#include "platform/uVideoFile.h"

namespace {

std::atomic<int> StopSignal{0};

void OnStopSignal(int Signal) { StopSignal.store(Signal); }

// The first Ctrl+C asks for a clean stop; the handler is then gone, so a second one ends the
// program at once (leaving only the hidden temporary file).
void CatchStopSignals() {
  struct sigaction act {};
  act.sa_handler = OnStopSignal;
  act.sa_flags = SA_RESETHAND;
  sigemptyset(&act.sa_mask);
  sigaction(SIGINT, &act, nullptr);
  sigaction(SIGTERM, &act, nullptr);
}

class TProgressPrinter {
 public:
  TProgressPrinter() : FTerminal(isatty(STDERR_FILENO) == 1) {}
  void Show(const TProgress& P) {
    if (FTerminal) {
      std::fprintf(stderr, "\r%s\x1b[K", ProgressBar(P, 30).c_str());
    } else {
      // A line for every tenth of the way keeps a log readable whatever the length.
      const int64_t tenth = P.Total > 0 ? 10 * P.Done / P.Total : 10;
      if (tenth == FLastTenth && P.Done != P.Total) return;
      FLastTenth = tenth;
      std::fprintf(stderr, "%s\n", ProgressLine(P).c_str());
    }
    std::fflush(stderr);
  }
  void End() {
    if (FTerminal) std::fputc('\n', stderr);
  }

 private:
  bool FTerminal;
  int64_t FLastTenth = -1;
};

int Refuse(const std::string& Text) {
  std::fprintf(stderr, "sparkfall: %s\n", Text.c_str());
  return RecordBadInput;
}

std::string Share(const char* Name, TStageTime Part, const TRecordTimes& All) {
  const double wall = All.Physics.Wall + All.Drawing.Wall + All.Output.Wall;
  const double cpu = All.Physics.Cpu + All.Drawing.Cpu + All.Output.Cpu;
  char text[96];
  std::snprintf(text, sizeof text, "%s %.1f s (%.0f%%; processor %.1f s, %.0f%%)", Name, Part.Wall,
                wall > 0 ? 100 * Part.Wall / wall : 0, Part.Cpu, cpu > 0 ? 100 * Part.Cpu / cpu : 0);
  return text;
}

}  // namespace

std::string RecordSummary(const TRecordOptions& O, const TRecordResult& R) {
  const TRecordTimes& t = R.Times;
  char head[200];
  std::snprintf(head, sizeof head, "%s %lld frames (%dx%d, %d fps, up to %zu particles) in %.1f s, %.2f frames/s: ",
                R.Stopped ? "Stopped after" : "Recorded", static_cast<long long>(R.Frames), O.Width, O.Height, O.Fps,
                R.MostParticles, R.Elapsed, R.Elapsed > 0 ? static_cast<double>(R.Frames) / R.Elapsed : 0);
  return head + Share("physics", t.Physics, t) + ", " + Share("drawing", t.Drawing, t) + ", " +
         Share("encoding", t.Output, t);
}

namespace {

// The recording itself, its progress and its closing line; the exit status.
int RecordAndReport(const TRecordOptions& Options) {
  if (const std::string problem = RecordOptionsProblem(Options); !problem.empty()) return Refuse(problem);
  if (OutputKindOf(Options.Out) == TOutputKind::Video)
    if (const std::string problem = VideoEncoderProblem(); !problem.empty()) return Refuse(problem);
  try {
    TRecorder recorder(Options);
    std::unique_ptr<TFrameSink> sink;
    try {
      sink = OpenFrameSink(Options.Out, Options.Width, Options.Height, Options.Fps, Options.Crf);
    } catch (const std::runtime_error& e) {
      return Refuse(e.what());  // an output that cannot be written is the user's to correct
    }
    std::fprintf(stderr, "Recording %lld frames into %s (renderer: %s)\n", static_cast<long long>(recorder.FrameTotal()),
                 Options.Out.c_str(), recorder.Renderer().c_str());
    CatchStopSignals();
    TProgressPrinter progress;
    TRecordHooks hooks;
    hooks.StopRequested = [] { return StopSignal.load() != 0; };
    hooks.Progress = [&progress](const TProgress& P) { progress.Show(P); };
    TRecordResult result;
    try {
      result = recorder.Run(*sink, hooks);
    } catch (...) {
      progress.End();
      throw;
    }
    progress.End();
    std::fprintf(stderr, "%s\n", RecordSummary(Options, result).c_str());
    return result.Stopped ? 128 + StopSignal.load() : RecordOk;
  } catch (const ERecordInput& e) {
    return Refuse(e.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sparkfall: %s\n", e.what());
    return RecordFailed;
  }
}

}  // namespace

int RunRecordCommand(const TRecordOptions& Options) {
  // The video and the OpenGL driver stay loaded past the recorder's own hold (both are
  // counted), so that leaks are looked for while the driver is there: once it is unloaded, its
  // own leftovers can no longer be told apart from ours.
  UseRecordingVideo();
  const bool videoUp = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  const bool driverUp = videoUp && SDL_GL_LoadLibrary(nullptr) == 0;
  const int status = RecordAndReport(Options);
#if defined(__SANITIZE_ADDRESS__)
  __lsan_do_leak_check();
#endif
  if (driverUp) SDL_GL_UnloadLibrary();
  if (videoUp) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return status;
}
