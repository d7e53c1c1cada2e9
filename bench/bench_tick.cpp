// How steady the simulation tick stays while the program renders: the scene ticks on the
// periodic timer's thread while this thread draws the room and the particles in a hidden
// window at the program's 25 ms frame rate. Reported: the median, 99th percentile and worst
// deviation of the tick period from its 10 ms, the ticks made, and the mean frame time, over
// the 5 s after the burst, or (second argument) over 5 s once the burst has had that many
// seconds to land.
//
// Needs an OpenGL context: run with SDL_VIDEODRIVER=offscreen (or under Xvfb).
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "bench/uBenchScene.h"
#include "camera/uCtrl.h"
#include "platform/uSimTimer.h"
#include "platform/uWindow.h"
#include "render/uLand.h"
#include "scene/uWork.h"

namespace {

using Clock = std::chrono::steady_clock;

void PlaceStartCamera(int W, int H) {
  glViewport(0, 0, W, H);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(35, double(W) / H, 0.5, 5000);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(0, -2000, 500, 0, -1702.92, 458.25, 0, 0, 1);
}

void BM_TickWhileRendering(benchmark::State& State) {
  SDL_Init(SDL_INIT_VIDEO);
  TGlWindows windows;
  if (!CreateGlWindows("tick", "utility", windows)) {
    State.SkipWithError("no OpenGL context");
    return;
  }
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  TCtrl ctrl;
  std::atomic<bool> fixedCam{false};
  cLand land;
  land.Init();
  cWork scene(ctrl, fixedCam, [](uint32_t) {});
  scene.Init();
  ParticMan->CreateEffect(Burst(static_cast<float>(State.range(0))));

  uint32_t timer = StartSimTimer(10, [&scene] { scene.Update(); });
  double frameMs = 0;
  int frames = 0;
  size_t ticksBefore = 0;
  const auto render = [&](std::chrono::seconds For) {
    const auto end = Clock::now() + For;
    auto nextFrame = Clock::now();
    while (Clock::now() < end) {
      std::this_thread::sleep_until(nextFrame);
      nextFrame += std::chrono::milliseconds(25);
      const auto start = Clock::now();
      int w = 0, h = 0;
      DrawableSize(windows.Main, w, h);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      PlaceStartCamera(w, h);
      const TLandView view{{0, -2000, 500}, 0, -8, 0, 0, 0};
      land.Draw(view);
      scene.Draw();
      land.DrawPositionInfo(view, w, h, false, 0);
      glFinish();
      frameMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      ++frames;
      SwapWindow(windows.Main);
    }
  };
  if (State.range(1) > 0) {
    render(std::chrono::seconds(State.range(1)));
    KillSimTimer(timer);  // a fresh timer: statistics of the landed burst only
    timer = StartSimTimer(10, [&scene] { scene.Update(); });
    frameMs = 0, frames = 0, ticksBefore = scene.TickCount();
  }
  for (auto _ : State) render(std::chrono::seconds(5));
  const TTickStats stats = GetTickStats(timer);
  KillSimTimer(timer);
  State.counters["tick_median_dev_us"] = stats.MedianUs;
  State.counters["tick_p99_dev_us"] = stats.P99Us;
  State.counters["tick_max_dev_us"] = stats.MaxUs;
  State.counters["ticks"] = static_cast<double>(scene.TickCount() - ticksBefore);
  State.counters["frame_ms"] = frames ? frameMs / frames : 0;
  DestroyGlWindows(windows);
  SDL_Quit();
}

}  // namespace

BENCHMARK(BM_TickWhileRendering)->ArgNames({"N", "landed_s"})->Args({1000, 0})->Args({100000, 0})
    ->Args({1000000, 0})->Args({1000000, 8})->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
