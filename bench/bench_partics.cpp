// Cost of one particle tick (emission done, stepping, collision, purge walk) at N live
// particles, in the room's quads.
#include <benchmark/benchmark.h>

#include <memory>

#include "physics/cPartics.h"
#include "physics/cPlanes.h"
#include "scene/uWork.h"

namespace {
constexpr int WarmUpTicks = 100;   // spread the burst out, let some particles come to rest
constexpr int TimedTicks = 300;    // well inside the 500-tick life: nothing dies meanwhile

// An explosion over the panel scaled to N particles, stepped through the warm-up.
std::unique_ptr<cParticMan> SpreadBurst(const cPlaneMan& Planes, float N) {
  auto pm = std::make_unique<cParticMan>(Planes);
  TEffDef e;
  e.EffType = EffExplosion;
  e.IniPos = MakeVertex(230, 0, 240);
  e.ExploExpa = 2.0;
  e.ExploMode = false;
  e.PartSize = 0.1;
  e.PartNumber = N;
  e.PartLife = 5000;
  e.PartColor = {1, 1, 1, 1};
  e.BounceFactor = 0.5;
  e.GripFactor = 0.8;
  pm->CreateEffect(e);
  for (int i = 0; i < WarmUpTicks; ++i) pm->Update();
  return pm;
}

void BM_ParticUpdate(benchmark::State& State) {
  const auto n = static_cast<float>(State.range(0));
  cPlaneMan planes;
  const auto quads = RoomQuads();
  for (int i = 0; i < PlaneCount; ++i) planes.AddPlane(i, quads[i]);
  RandomSeed(1);
  auto pm = SpreadBurst(planes, n);
  int ticks = 0;
  for (auto _ : State) {
    if (ticks == TimedTicks) {
      State.PauseTiming();
      pm.reset();
      pm = SpreadBurst(planes, n);
      ticks = 0;
      State.ResumeTiming();
    }
    pm->Update();
    ++ticks;
  }
  State.counters["per_particle_tick"] = benchmark::Counter(
      n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
}  // namespace

BENCHMARK(BM_ParticUpdate)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
