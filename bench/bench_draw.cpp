// Drawing N live particles: the copy taken under the particle lock, the submission with vertex
// arrays, and the per-particle immediate-mode loop it replaces, in one run on a hidden window
// (SDL's offscreen driver, the software renderer). "raster" 0 discards the points after vertex
// processing (GL_RASTERIZER_DISCARD), which isolates the submission; 1 draws them. Each
// iteration ends with glFinish.
#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>

#include "bench/uBenchScene.h"
#include "physics/cPartics.h"
#include "tests/support/GLTestWindow.h"

namespace {
TGLTestWindow& Window() {
  static TGLTestWindow* window = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("GALLIUM_DRIVER", "llvmpipe", 0);
    auto* w = new TGLTestWindow(640, 480);  // lives to the end of the run
    glMatrixMode(GL_PROJECTION);
    gluPerspective(60, 640.0 / 480.0, 1, 5000);
    glMatrixMode(GL_MODELVIEW);
    gluLookAt(-900, -900, 700, 0, 0, 100, 0, 0, 1);
    glEnable(GL_TEXTURE_2D);
    return w;
  }();
  return *window;
}

// A burst of N (with small sprites) spread over 200 ticks, kept for the benchmarks that follow.
cParticMan& BurstOf(size_t N) {
  static std::map<size_t, std::unique_ptr<cParticMan>> made;
  auto& pm = made[N];
  if (!pm) {
    RandomSeed(1);
    pm = std::make_unique<cParticMan>(Room());
    pm->MaxParSize = 20;
    TEffDef e = Burst(static_cast<float>(N));
    e.PartSize = 0.2;
    pm->CreateEffect(e);
    for (int i = 0; i < 200; ++i) pm->Update();
  }
  return *pm;
}

bool Ready(benchmark::State& State) {
  if (Window().Ok()) return true;
  State.SkipWithError(Window().Error().c_str());
  return false;
}

// The copy under the lock, all drawn or thinned to 1 in "every" (as a busy frame asks).
void BM_DrawCopy(benchmark::State& State) {
  if (!Ready(State)) return;
  const auto n = static_cast<size_t>(State.range(0)), every = static_cast<size_t>(State.range(1));
  cParticMan& pm = BurstOf(n);
  pm.SetDrawLimit(n / every);
  for (auto _ : State) benchmark::DoNotOptimize(pm.CopyForDrawing());
  pm.SetDrawLimit(SIZE_MAX);
}

void BM_DrawArrays(benchmark::State& State) {
  if (!Ready(State)) return;
  cParticMan& pm = BurstOf(static_cast<size_t>(State.range(0)));
  if (!State.range(1)) glEnable(GL_RASTERIZER_DISCARD);
  for (auto _ : State) {
    pm.Draw();
    glFinish();
  }
  glDisable(GL_RASTERIZER_DISCARD);
}

// What drawing did before: one glColor and one glVertex per particle inside glBegin/glEnd,
// with the lock held for the whole loop. The same state around it as Draw sets.
void BM_DrawImmediate(benchmark::State& State) {
  if (!Ready(State)) return;
  cParticMan& pm = BurstOf(static_cast<size_t>(State.range(0)));
  if (!State.range(1)) glEnable(GL_RASTERIZER_DISCARD);
  for (auto _ : State) {
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    // The point state Draw sets, so that both rasterise points of the same sizes.
    const GLfloat attenuation[3] = {1.0f, 0.01f, 0.0002f};
    glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION_ARB, attenuation);
    glPointParameterf(GL_POINT_FADE_THRESHOLD_SIZE_ARB, 60.0f);
    glPointParameterf(GL_POINT_SIZE_MIN_ARB, 5.0f);
    glPointParameterf(GL_POINT_SIZE_MAX_ARB, pm.MaxParSize);
    glPointSize(pm.MaxParSize * 0.2f);
    glEnable(GL_POINT_SPRITE_ARB);
    glTexEnvi(GL_POINT_SPRITE_ARB, GL_COORD_REPLACE_ARB, GL_TRUE);
    glBegin(GL_POINTS);
    {
      std::lock_guard hold(pm.FCriticalSection1);
      for (size_t i = 0; i < pm.PartCount(); ++i) {
        const TParticle p = pm.Particle(i);
        if (p.Move.Life == 0) continue;
        glColor4f(p.Def.Color.R, p.Def.Color.G, p.Def.Color.B, p.Def.Color.A);
        glVertex3d(p.Move.CurPos.X, p.Move.CurPos.Y, p.Move.CurPos.Z);
      }
    }
    glEnd();
    glDisable(GL_POINT_SPRITE_ARB);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glFinish();
  }
  glDisable(GL_RASTERIZER_DISCARD);
}

void Sizes(benchmark::internal::Benchmark* B) {
  for (int64_t n : {1000, 10000, 100000, 1000000})
    for (int raster : {0, 1}) B->Args({n, raster});
}
}  // namespace

BENCHMARK(BM_DrawCopy)->ArgsProduct({{1000, 10000, 100000, 1000000}, {1}})->Args({1000000, 512})
    ->ArgNames({"N", "every"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawArrays)->Apply(Sizes)->ArgNames({"N", "raster"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawImmediate)->Apply(Sizes)->ArgNames({"N", "raster"})->Unit(benchmark::kMillisecond);
