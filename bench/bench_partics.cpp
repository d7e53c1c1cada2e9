// Cost of one particle tick (stepping, collision, purge walk) at N live particles in the
// room's quads, on one and on two threads, while the particles fly, while a million land, and
// once they rest; and the first tick of a burst (emission plus the first move).
//
// Each timed tick is measured alone; the counter ns_per_pt is the median over the ticks
// divided by N. rest_share says how many particles lay still (zero speed) when timing began,
// dormant_share how many of all were dormant (their tick only counts their life down).
//
// The header names the processor and the instruction set the stepping ran with: the widest
// the processor has, or the one SPARKFALL_STEP_ISA names (baseline, avx2).
#include <benchmark/benchmark.h>
#include <cpuid.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bench/uBenchScene.h"
#include "physics/cPartics.h"
#include "physics/cPlanes.h"

namespace {
// In flight: the burst has spread out and no particle has landed yet (the first land after
// about 50 ticks). At rest: all that stay in the room lie on a quad. Nothing dies meanwhile:
// the life is 6000 ticks.
constexpr int FlightTicks = 20;
constexpr int FlightTimed = 30;
constexpr int RestTicks = 1500;
constexpr int RestTimed = 100;
// Landing: the ticks from 100 on (a fifth of the particles dormant) and from 150 on (three
// quarters), when collisions and coming to rest cost the most.
constexpr int LandingTimed = 30;

// The processor's own name (its brand string), as it reports it.
std::string ProcessorName() {
  unsigned regs[12] = {};
  for (unsigned leaf = 0; leaf < 3; ++leaf)
    if (!__get_cpuid(0x80000002 + leaf, &regs[4 * leaf], &regs[4 * leaf + 1], &regs[4 * leaf + 2],
                     &regs[4 * leaf + 3]))
      return "unknown";
  char name[sizeof regs + 1] = {};
  std::memcpy(name, regs, sizeof regs);
  std::string s = name;
  s.erase(0, s.find_first_not_of(' '));
  return s;
}

TStepIsa BenchIsa() {
  static const TStepIsa isa = [] {
    const char* asked = std::getenv("SPARKFALL_STEP_ISA");
    if (!asked) return BestStepIsa();
    for (auto [name, isa] : {std::pair{"baseline", isaBaseline}, {"avx2", isaAvx2}})
      if (std::strcmp(asked, name) == 0) return isa;
    throw std::runtime_error("SPARKFALL_STEP_ISA: baseline or avx2");
  }();
  return isa;
}

const char* IsaName(TStepIsa Isa) {
  return Isa == isaAvx2 ? "AVX2" : "baseline";
}

// Refuses to time an instruction set the processor lacks: the figures would be another's.
std::unique_ptr<cParticMan> Manager() {
  auto pm = std::make_unique<cParticMan>(Room());
  if (!pm->SetStepIsa(BenchIsa())) throw std::runtime_error("this processor lacks the instruction set asked for");
  return pm;
}

[[maybe_unused]] const bool Described = [] {
  benchmark::AddCustomContext("processor", ProcessorName());
  benchmark::AddCustomContext("step_isa", IsaName(BenchIsa()));
  return true;
}();

// A burst of N stepped through Ticks (on two threads: results do not depend on it).
std::unique_ptr<cParticMan> Warmed(size_t N, int Ticks) {
  RandomSeed(1);
  auto pm = Manager();
  pm->SetStepThreads(2);
  pm->CreateEffect(Burst(static_cast<float>(N)));
  for (int i = 0; i < Ticks; ++i) pm->Update();
  return pm;
}

double RestShare(cParticMan& pm) {
  std::lock_guard lock(pm.FCriticalSection1);
  size_t still = 0;
  for (size_t i = 0; i < pm.PartCount(); ++i) {
    const TVertex s = pm.Particle(i).Move.Speed;
    still += s.X == 0 && s.Y == 0 && s.Z == 0;
  }
  return double(still) / double(pm.PartCount());
}

// Args: N, threads, warm-up ticks. Each run warms its own burst, so that every one times the
// same ticks. The threads are those the program would use: fewer than two when there are not
// DefaultMinPerThread particles per thread.
void BM_Tick(benchmark::State& State) {
  const auto n = static_cast<size_t>(State.range(0));
  const auto made = Warmed(n, static_cast<int>(State.range(2)));
  cParticMan& pm = *made;
  pm.SetStepThreads(static_cast<int>(State.range(1)));
  State.counters["rest_share"] = RestShare(pm);
  {
    std::lock_guard lock(pm.FCriticalSection1);
    State.counters["dormant_share"] = double(pm.DormantCount()) / double(n);
  }
  std::vector<double> ns;
  for (auto _ : State) {
    const auto t0 = std::chrono::steady_clock::now();
    pm.Update();
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - t0;
    State.SetIterationTime(took.count() * 1e-9);
    ns.push_back(took.count());
  }
  State.counters["ns_per_pt"] = Median(ns) / double(n);
}

template <int Warm>
void TickArgs(benchmark::internal::Benchmark* B) {
  for (int64_t n : {1000, 10000, 100000, 1000000})
    for (int threads : {1, 2}) B->Args({n, threads, Warm});
}

// The first tick of a fresh burst of N: emission (storage, random spread) and the first move.
// The first iteration also pays for memory the system hands the process for the first time
// (on a virtual machine several times the rest); the others reuse what it freed.
void BM_BurstFirstTick(benchmark::State& State) {
  const auto n = static_cast<float>(State.range(0));
  std::vector<double> ms;
  for (auto _ : State) {
    RandomSeed(1);
    auto pm = Manager();
    pm->CreateEffect(Burst(n));
    const auto t0 = std::chrono::steady_clock::now();
    pm->Update();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - t0;
    State.SetIterationTime(took.count() * 1e-3);
    ms.push_back(took.count());
  }
  State.counters["first_ms"] = ms.front();
  State.counters["median_ms"] = Median(ms);
}
long ResidentBytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * sysconf(_SC_PAGE_SIZE);
}

// Memory a burst of N costs once it has flown FlightTimed + FlightTicks ticks and been copied
// for drawing: the growth of the resident size, per particle (resident_B_per_pt).
void BM_Memory(benchmark::State& State) {
  const auto n = static_cast<size_t>(State.range(0));
  for (auto _ : State) {
    const long before = ResidentBytes();
    const auto pm = Warmed(n, FlightTicks + FlightTimed);
    pm->CopyForDrawing();
    State.counters["resident_B_per_pt"] = double(ResidentBytes() - before) / double(n);
  }
}
}  // namespace

BENCHMARK(BM_Tick)->Name("BM_TickInFlight")->Apply(TickArgs<FlightTicks>)
    ->ArgNames({"N", "threads", "warm"})->Iterations(FlightTimed)->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tick)->Name("BM_TickLanding")
    ->ArgsProduct({{1000000}, {1, 2}, {100, 150}})
    ->ArgNames({"N", "threads", "warm"})->Iterations(LandingTimed)->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tick)->Name("BM_TickAtRest")->Apply(TickArgs<RestTicks>)
    ->ArgNames({"N", "threads", "warm"})->Iterations(RestTimed)->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BurstFirstTick)->RangeMultiplier(10)->Range(1000, 1000000)->Iterations(7)
    ->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memory)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
