/*
 * Renders a recording offscreen. The constructor checks the options, loads the effect settings,
 * brings up a hidden SDL OpenGL window of exactly the asked size, and builds the camera, room and
 * scene at the recording tick rate. Run, allowed once, seeds the random generator, starts the
 * effect, and then for each frame advances physics and camera to that frame's time, draws, reads
 * back the pixels and hands them to the sink, timing each stage in wall and CPU seconds, before it
 * finishes the sink. TState owns everything and tears it down with the GL context current.
 */
#include "app/uRecord.h"

#include <GL/gl.h>
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cmath>
#include <vector>

#include "app/uFrameSchedule.h"
#include "app/uFrameSink.h"
#include "app/uRoomView.h"
#include "app/uScreenshot.h"
#include "camera/uCamera.h"
#include "core/Support.h"
#include "core/uTicks.h"
#include "core/uTypes.h"
#include "platform/uFiles.h"
#include "platform/uMsgBox.h"
#include "platform/uWindow.h"
#include "render/uLand.h"
#include "scene/uWork.h"
#include "settings/uEffectFile.h"
#include "settings/uPresets.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point Start) { return std::chrono::duration<double>(Clock::now() - Start).count(); }

// The CPU time of the whole process across all its threads, so it can exceed the wall time.
double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Adds the time from its making to its end to Stage.
class TStageTimer {
 public:
  // Times add up, so several scopes can feed one stage, as Output does for both Add and Finish.
  explicit TStageTimer(TStageTime& Stage) : FStage(Stage), FWall(Clock::now()), FCpu(ProcessCpuSeconds()) {}
  ~TStageTimer() {
    FStage.Wall += Since(FWall);
    FStage.Cpu += ProcessCpuSeconds() - FCpu;
  }
  TStageTimer(const TStageTimer&) = delete;
  TStageTimer& operator=(const TStageTimer&) = delete;

 private:
  TStageTime& FStage;
  Clock::time_point FWall;
  double FCpu;
};

TSettingsFields EffectFields(const TRecordOptions& Options) {
  TSettingsFields fields;
  // A preset, when one is given, fills the fields first; an effect file then loads over them.
  if (Options.Preset != 0) fields = PresetFields(Options.Preset, fields);
  if (Options.Effect.empty()) return fields;
  try {
    return LoadEffectFile(Options.EffectsFolder, Options.Effect, fields);
  } catch (const std::runtime_error& e) {
    // Wraps the loader's error with the effect's name as a recorder input error.
    throw ERecordInput("Effect \"" + Options.Effect + "\": " + e.what());
  }
}

// Route errors come as message boxes, which nobody could close here: they become the
// recorder's own error instead.
void FollowRoute(cCamera& Camera, const std::string& Route) {
  std::string error;
  const TMsgBoxHandler previous =
      SetMessageBoxHandler([&error](const std::string&, const std::string& Text, TMsgIcon) { error = Text; });
  Camera.LoadRoute(Route);
  SetMessageBoxHandler(previous);
  if (!error.empty()) throw ERecordInput("Route " + Route + ": " + error);
  // A route that loads without a box but holds no checkpoint is still an error, told apart by
  // whether the file exists.
  if (!Camera.RouteLoaded || !Camera.Route || Camera.Route->empty())
    throw ERecordInput("Route " + Route + ": " + (FileExists(Route) ? "it holds no checkpoint." : "no such file."));
  Camera.PlayRoute();
}

}  // namespace

struct TRecorder::TState {
  TRecordOptions Options;
  TGlWindows Gl;
  bool SdlUp = false;
  std::unique_ptr<cCamera> Camera;
  std::unique_ptr<cLand> Land;
  std::unique_ptr<cWork> Scene;
  TEffDef Effect;
  bool Ran = false;

  ~TState() {
    // The scene's and the room's display lists and textures go while their context lives.
    if (Gl.Context) MakeCurrent(Gl, Gl.Main);
    // Scene, room, then camera: the reverse of the order they were made in.
    Scene.reset();
    Land.reset();
    Camera.reset();
    DestroyGlWindows(Gl);
    if (SdlUp) SDL_QuitSubSystem(SDL_INIT_VIDEO);  // counted: a caller's own video stays up
  }
};

void UseRecordingVideo() {
  // Forces the offscreen driver over any user choice, and leaves signal handling to the caller.
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

TRecorder::TRecorder(const TRecordOptions& Options) : F(std::make_unique<TState>()) {
  F->Options = Options;
  // The options are checked and the effect loaded before SDL starts, so bad input fails before any
  // window exists.
  if (const std::string problem = RecordOptionsProblem(Options); !problem.empty()) throw ERecordInput(problem);
  const TSettingsFields fields = EffectFields(Options);

  UseRecordingVideo();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw std::runtime_error(std::string("No offscreen video: ") + SDL_GetError());
  F->SdlUp = true;
  F->Gl.Main = CreateGlWindow("Sparkfall recording", Options.Width, Options.Height, SDL_WINDOW_HIDDEN, F->Gl.Context);
  if (!F->Gl.Main) throw std::runtime_error(std::string("No OpenGL context: ") + SDL_GetError());
  int w = 0, h = 0;
  DrawableSize(F->Gl.Main, w, h);
  GLint most[2] = {0, 0};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, most);
  // Fails unless the drawable is exactly the asked size and within the viewport limit, since every
  // frame must be Width x Height.
  if (w != Options.Width || h != Options.Height || most[0] < w || most[1] < h)
    throw ERecordInput("The renderer cannot draw " + std::to_string(Options.Width) + "x" +
                       std::to_string(Options.Height) + " pixels.");

  // The simulation's globals switch to the recording rate before anything is built.
  TicksPerSecond = RecordTicksPerSecond;
  TickInterval = 1000 / RecordTicksPerSecond;
  SetUpRoomGlState();
  SetRoomProjection(w, h);
  F->Camera = std::make_unique<cCamera>();
  F->Camera->CreateLists();
  PlaceStartCamera(*F->Camera);
  if (Options.FixedCamera) F->Camera->ToggleFixedCam();
  if (!Options.Route.empty()) FollowRoute(*F->Camera, Options.Route);
  F->Land = std::make_unique<cLand>();
  F->Land->Init();
  F->Scene = std::make_unique<cWork>(F->Camera->Ctrl, F->Camera->FixedCam, [](uint32_t) {});
  F->Scene->Init();
  try {
    F->Effect = ReadEffectDef(fields, ParticMan->LiveBound());
  } catch (const EConvertError& e) {
    throw ERecordInput(std::string("The effect cannot be played: ") + e.what());
  }
}

TRecorder::~TRecorder() = default;

int64_t TRecorder::FrameTotal() const { return FrameCount(F->Options.Seconds, F->Options.Fps); }

std::string TRecorder::Renderer() const {
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return name ? name : "unknown";
}

TRecordResult TRecorder::Run(TFrameSink& Sink, const TRecordHooks& Hooks) {
  // A second Run throws, since the scene and the particles have already moved on.
  if (F->Ran) throw std::logic_error("a recorder runs once");
  F->Ran = true;
  const TRecordOptions& o = F->Options;
  cCamera& camera = *F->Camera;
  cWork& scene = *F->Scene;
  // Reseeded before the effect starts, so its randomness begins from RecordSeed.
  RandomSeed(RecordSeed);
  ParticMan->SetDrawLimit(SIZE_MAX);  // every live particle, whatever the frame costs
  ParticMan->CreateEffect(F->Effect);

  TRecordResult result;
  const auto start = Clock::now();
  const int64_t total = FrameTotal();
  std::vector<uint8_t> rgb;
  int64_t cameraSteps = 0;
  for (int64_t k = 0; k < total; ++k) {
    {
      const TStageTimer timer(result.Times.Physics);
      while (scene.TickCount() < TicksBeforeFrame(k, o.Fps)) scene.Update();
      // The camera and the room step together, counted in cameraSteps across frames.
      for (; cameraSteps < CameraStepsBeforeFrame(k, o.Fps); ++cameraSteps) {
        camera.Update();
        F->Land->Update();
      }
    }
    {
      const TStageTimer timer(result.Times.Drawing);
      DrawRoom(camera, *F->Land, &scene);
      // The sink receives rgb's address, and the next frame overwrites its pixels, so Add must use
      // or copy them before it returns.
      rgb = ReadFramePixels(o.Width, o.Height).Rgb;
    }
    // The peak is taken after drawing, from the state the frame shows.
    result.MostParticles = std::max(result.MostParticles, ParticMan->LiveCount());
    {
      const TStageTimer timer(result.Times.Output);
      Sink.Add({k, scene.TickCount(), o.Width, o.Height, &rgb});
    }
    result.Frames = k + 1;
    if (Hooks.Progress) Hooks.Progress({result.Frames, total, Since(start)});
    // A stop is asked for only between frames and never after the last, so Stopped means frames
    // were left; the sink is finished either way.
    if (k + 1 < total && Hooks.StopRequested && Hooks.StopRequested()) {
      result.Stopped = true;
      break;
    }
  }
  {
    const TStageTimer timer(result.Times.Output);
    Sink.Finish();
  }
  // Elapsed includes finishing the sink.
  result.Elapsed = Since(start);
  return result;
}
