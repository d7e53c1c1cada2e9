// The particle manager's tick against a plain structure-of-arrays loop on the same particles,
// on as many threads each, ticked in turn (which one goes first alternates from tick to tick,
// so that neither always finds the caches warm or the processor in a slow spell).
//
// The loop is written only to measure with, plainly but to be fast: each of the integrator's
// six stages one plain loop over runs of 64 particles, the step (Dir, Stp, BakSpd) kept only
// within the tick, a box test in front of the exact collision code, no dormancy, no known
// steps, compiled for this very processor. It must come out bit for bit as the manager does
// after the timed ticks, or the run fails: a loop that computes something else would be no
// yardstick.
//
// Counters: mgr_ns_per_pt and soa_ns_per_pt, each the median tick over N; mgr_over_soa, the
// ratio of the two medians; cpu_mgr_over_soa, the same ratio of processor time.
//
// BM_BurstAgainstSoa times the first tick of a burst the same way: the manager's Update
// (emission and the first step) against the loop's emission into arrays of its own and its
// first tick.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "bench/uBenchScene.h"
#include "core/uTicks.h"
#include "physics/cPartics.h"
#include "physics/cPlanes.h"
#include "physics/cWorkers.h"

namespace {

// The integrator's weights: the six stages' sum to 10 of StageWeight, a step covers 10.
constexpr double StageWeight = 0.1666666666667;
constexpr double StepFactor = 10;

// A quad's bounds, widened far beyond any rounding: a step whose own bounds miss them cannot
// cross the quad within the tolerance of the exact test. What counts as inside is the plane
// cut by the four sides (Points[i], Sides[i]), whose corners need not be the Points (the
// panel's are not), so the bounds come from where neighbouring sides meet in the plane.
struct TBox {
  double Lo[3], Hi[3];
};
constexpr double BoxMargin = 1e-3;

TBox BoxOf(const TPlane4& Q) {
  TBox b;
  for (int a = 0; a < 3; ++a) b.Lo[a] = INFINITY, b.Hi[a] = -INFINITY;
  for (int i = 0; i < 4; ++i) {
    // The point on the plane and on both sides' lines: three planes' meeting point.
    const TVertex n = Q.Normal, s = Q.Sides[i], t = Q.Sides[(i + 1) % 4];
    const double dn = VecDot(n, Q.Point), ds = VecDot(s, Q.Points[i]), dt = VecDot(t, Q.Points[(i + 1) % 4]);
    const TVertex sum = VecAdd(VecAdd(VecScale(VecCross(s, t), dn), VecScale(VecCross(t, n), ds)),
                               VecScale(VecCross(n, s), dt));
    const TVertex corner = VecScale(sum, 1 / VecDot(n, VecCross(s, t)));
    const double at[3] = {corner.X, corner.Y, corner.Z};
    for (int a = 0; a < 3; ++a) {
      b.Lo[a] = std::min(b.Lo[a], at[a] - BoxMargin);
      b.Hi[a] = std::max(b.Hi[a], at[a] + BoxMargin);
    }
  }
  return b;
}

class TSoaLoop {
 public:
  static constexpr size_t Run = 64;

  // The manager's live and dead particles as they stand, in its order. The burst shares one
  // acceleration, which the loop then keeps once.
  explicit TSoaLoop(cParticMan& Pm) {
    std::lock_guard lock(Pm.FCriticalSection1);
    for (size_t i = 0; i < Pm.PartCount(); ++i) {
      const TParticle p = Pm.Particle(i);
      FDef.push_back(p.Def), FLife.push_back(p.Move.Life);
      const TVertex s = p.Move.Speed, at = p.Move.CurPos;
      const double comp[6] = {s.X, s.Y, s.Z, at.X, at.Y, at.Z};
      for (int c = 0; c < 6; ++c) FComp[c].push_back(comp[c]);
      FAccel = p.Move.Accel;
    }
    for (int q = 0; q < PlaneCount; ++q) FBox[q] = BoxOf(FPlanes->Planes[q]);
  }

  TSoaLoop() {
    for (int q = 0; q < PlaneCount; ++q) FBox[q] = BoxOf(FPlanes->Planes[q]);
  }

  // A burst of E in place of whatever the loop held, in the arrays it already has (warm
  // memory, when the last burst was as big): the velocities' random draws made in order, as
  // emission makes them, then the velocities made of them and stored, on the calling thread
  // alone or, with Workers, on all of theirs in chunks.
  void Emit(const TEffDef& E, cWorkers* Workers) {
    const auto n = static_cast<size_t>(std::nearbyint(static_cast<double>(E.PartNumber)));
    const TParticle born = BornParticle(E, {});
    FDraws.resize(n);
    for (TSpeedDraws& d : FDraws) d = DrawSpeed(E);
    FLife.assign(n, born.Move.Life);
    FDef.assign(n, born.Def);
    FAccel = born.Move.Accel;
    for (auto& comp : FComp) comp.resize(n);
    const auto fill = [&](size_t First, size_t End) {
      for (size_t i = First; i < End; ++i) {
        const TVertex s = SpeedFrom(E, FDraws[i]);
        FComp[0][i] = s.X, FComp[1][i] = s.Y, FComp[2][i] = s.Z;
        FComp[3][i] = E.IniPos.X, FComp[4][i] = E.IniPos.Y, FComp[5][i] = E.IniPos.Z;
      }
    };
    if (Workers)
      Workers->Share(n, ChunkRuns * Run, Workers->Threads(), fill);
    else
      fill(0, n);
  }

  // One tick, on the calling thread alone or, with Workers, on all of theirs in chunks of
  // runs, as the manager shares its blocks. Denormals flushed, as the manager steps.
  void Tick(cWorkers* Workers) {
    const size_t runs = (FLife.size() + Run - 1) / Run;
    if (!Workers) {
      const TDenormalsOff flush;
      StepRuns(0, runs);
      return;
    }
    Workers->Share(runs, ChunkRuns, Workers->Threads(), [this](size_t First, size_t End) { StepRuns(First, End); });
  }

  // Whether every live particle of the manager is this loop's, bit for bit.
  bool SameAs(cParticMan& Pm) const {
    std::lock_guard lock(Pm.FCriticalSection1);
    if (Pm.PartCount() != FLife.size()) return false;
    for (size_t i = 0; i < FLife.size(); ++i) {
      const TParticle p = Pm.Particle(i);
      if (p.Move.Life != FLife[i]) return false;
      if (FLife[i] == 0) continue;
      const TVertex mine[2] = {{FComp[0][i], FComp[1][i], FComp[2][i]},
                               {FComp[3][i], FComp[4][i], FComp[5][i]}};
      const TVertex theirs[2] = {p.Move.Speed, p.Move.CurPos};
      if (std::memcmp(mine, theirs, sizeof mine) != 0) return false;
      if (std::memcmp(&FDef[i].Color, &p.Def.Color, sizeof p.Def.Color) != 0) return false;
    }
    return true;
  }

 private:
  struct alignas(64) TWork {
    double K[6][3][Run];
    double Bak[3][Run], Dir[3][Run], Stp[Run];
    double Lo[3][Run], Hi[3][Run];  // the step's bounds: where it started and ended
    uint64_t Near[Run];
    int64_t Live[Run];
  };

  // Stage S (0-5) of the integrator: its increment at the velocity the last one leads to.
  template <int S>
  void Stage(const double* const V[3], size_t M, TWork& W) const {
    const double dt = TickInterval;
    const double own[3] = {FAccel.X, FAccel.Y, FAccel.Z - BasePull};
    for (size_t j = 0; j < M; ++j) {
      double w[3];
      for (int a = 0; a < 3; ++a)
        w[a] = S == 0 ? V[a][j] : S == 5 ? V[a][j] + W.K[S - 1][a][j] : V[a][j] + W.K[S - 1][a][j] * 0.5;
      const double q = (std::fabs(w[0]) + std::fabs(w[1]) + std::fabs(w[2])) * DragFactor / DragDivisor;
      for (int a = 0; a < 3; ++a) W.K[S][a][j] = (own[a] - w[a] * q) * dt;
    }
  }

  static constexpr size_t ChunkRuns = 64;

  void StepRuns(size_t First, size_t End) {
    for (size_t r = First; r < End; ++r) StepRun(r * Run, std::min(Run, FLife.size() - r * Run));
  }

  void StepRun(size_t B, size_t M) {
    TWork w;
    double* v[3] = {FComp[0].data() + B, FComp[1].data() + B, FComp[2].data() + B};
    double* pos[3] = {FComp[3].data() + B, FComp[4].data() + B, FComp[5].data() + B};
    uint16_t* life = FLife.data() + B;
    for (size_t j = 0; j < M; ++j) {
      w.Live[j] = -int64_t{life[j] > 0};
      life[j] = static_cast<uint16_t>(life[j] - (life[j] > 0));
    }
    const double* const cv[3] = {v[0], v[1], v[2]};
    Stage<0>(cv, M, w), Stage<1>(cv, M, w), Stage<2>(cv, M, w);
    Stage<3>(cv, M, w), Stage<4>(cv, M, w), Stage<5>(cv, M, w);
    Move(v, pos, M, w);
    ScreenBoxes(pos, M, w);
    for (size_t j = 0; j < M; ++j)
      if (w.Near[j] && w.Live[j]) Collide(B + j, j, w);
  }

  // Where the particle moves, dead ones keeping the old bits.
  static double Pick(int64_t Live, double New, double Old) {
    const int64_t bits = (std::bit_cast<int64_t>(New) & Live) | (std::bit_cast<int64_t>(Old) & ~Live);
    return std::bit_cast<double>(bits);
  }

  // The step each particle makes from its old velocity, and its new velocity; dead ones keep
  // every value.
  static void Move(double* const V[3], double* const Pos[3], size_t M, TWork& W) {
    const double dt = TickInterval;
    double *vx = V[0], *vy = V[1], *vz = V[2], *px = Pos[0], *py = Pos[1], *pz = Pos[2];
    const auto speed = [&W](int A, size_t J, double Old) {
      const double inner = W.K[1][A][J] + W.K[2][A][J] + W.K[3][A][J] + W.K[4][A][J];
      return Old + (W.K[0][A][J] + inner * 2 + W.K[5][A][J]) * StageWeight;
    };
#pragma GCC ivdep
    for (size_t j = 0; j < M; ++j) {
      const double dx = vx[j] * dt * StepFactor * StageWeight, dy = vy[j] * dt * StepFactor * StageWeight,
                   dz = vz[j] * dt * StepFactor * StageWeight;
      const double stp = std::sqrt(dx * dx + dy * dy + dz * dz);
      // Divided first: a division under a branch stays scalar.
      const double ux = dx / stp, uy = dy / stp, uz = dz / stp;
      const bool zero = !(stp >= NormEps);
      W.Stp[j] = stp;
      W.Dir[0][j] = zero ? 0.0 : ux, W.Dir[1][j] = zero ? 0.0 : uy, W.Dir[2][j] = zero ? 0.0 : uz;
      W.Bak[0][j] = vx[j], W.Bak[1][j] = vy[j], W.Bak[2][j] = vz[j];
      const int64_t live = W.Live[j];
      const double end[3] = {px[j] + dx, py[j] + dy, pz[j] + dz}, start[3] = {px[j], py[j], pz[j]};
      for (int a = 0; a < 3; ++a) {
        W.Lo[a][j] = std::min(start[a], end[a]);
        W.Hi[a][j] = std::max(start[a], end[a]);
      }
      px[j] = Pick(live, end[0], px[j]), py[j] = Pick(live, end[1], py[j]), pz[j] = Pick(live, end[2], pz[j]);
      vx[j] = Pick(live, speed(0, j, vx[j]), vx[j]), vy[j] = Pick(live, speed(1, j, vy[j]), vy[j]);
      vz[j] = Pick(live, speed(2, j, vz[j]), vz[j]);
    }
  }

  // Near[j]: the bounds of step j meet quad q's and, for a slanted quad, the step goes from
  // the front of its plane to the back (an axis quad's bounds are that thin already). NaN is
  // near everything, so that the exact test decides.
  void ScreenBoxes(double* const Pos[3], size_t M, TWork& W) const {
    for (size_t j = 0; j < M; ++j) W.Near[j] = 0;
    for (int q = 0; q < PlaneCount; ++q) {
      if (NormalAxis(FPlanes->Planes[q]) < 0)
        ScreenQuad<true>(q, Pos, M, W);
      else
        ScreenQuad<false>(q, Pos, M, W);
    }
  }

  template <bool Slanted>
  void ScreenQuad(int Q, double* const Pos[3], size_t M, TWork& W) const {
    const TBox box = FBox[Q];
    const TVertex n = FPlanes->Planes[Q].Normal, at = FPlanes->Planes[Q].Point;
    const double *px = Pos[0], *py = Pos[1], *pz = Pos[2];
    for (size_t j = 0; j < M; ++j) {
      bool meets = true;
      for (int a = 0; a < 3; ++a) meets &= !(W.Lo[a][j] > box.Hi[a]) & !(W.Hi[a][j] < box.Lo[a]);
      if constexpr (Slanted) {
        const double behindEnd = n.X * (px[j] - at.X) + n.Y * (py[j] - at.Y) + n.Z * (pz[j] - at.Z);
        const double den = n.X * W.Dir[0][j] + n.Y * W.Dir[1][j] + n.Z * W.Dir[2][j];
        meets &= !(behindEnd > BoxMargin) & !(behindEnd - W.Stp[j] * den < -BoxMargin);
      }
      W.Near[j] |= meets ? uint64_t{1} << Q : 0;
    }
  }

  // The exact collision code for particle I, step J of the run.
  void Collide(size_t I, size_t J, const TWork& W) {
    TMoveInfo m;
    m.Life = FLife[I];
    m.Speed = {FComp[0][I], FComp[1][I], FComp[2][I]};
    m.CurPos = {FComp[3][I], FComp[4][I], FComp[5][I]};
    m.Dir = {W.Dir[0][J], W.Dir[1][J], W.Dir[2][J]};
    m.Stp = W.Stp[J];
    m.BakSpd = {W.Bak[0][J], W.Bak[1][J], W.Bak[2][J]};
    m.Accel = FAccel;
    FPlanes->CheckCollision(FDef[I], m, static_cast<uint32_t>(W.Near[J]));
    FComp[0][I] = m.Speed.X, FComp[1][I] = m.Speed.Y, FComp[2][I] = m.Speed.Z;
    FComp[3][I] = m.CurPos.X, FComp[4][I] = m.CurPos.Y, FComp[5][I] = m.CurPos.Z;
  }

  std::vector<double> FComp[6];  // speed X, Y, Z, position X, Y, Z
  std::vector<TSpeedDraws> FDraws;  // the last burst's
  std::vector<uint16_t> FLife;
  std::vector<TDefInfo> FDef;
  TVertex FAccel{};
  const cPlaneMan* FPlanes = &Room();
  TBox FBox[PlaneCount];
};

// The wall-clock and the processor time (over all the process's threads) of each timed call.
// On a machine shared with other work the wall clock shows the waits too; the processor time
// still shows what each side costs.
struct TTimes {
  std::vector<double> Wall, Cpu;  // ns

  template <class F>
  void Time(F&& Call) {
    const auto cpu = [] {
      timespec t{};
      clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
      return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
    };
    const double cpu0 = cpu();
    const auto t0 = std::chrono::steady_clock::now();
    Call();
    Wall.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count());
    Cpu.push_back(cpu() - cpu0);
  }
};

// The ratios of the manager's medians to the loop's: wall clock and processor time.
void ReportRatios(benchmark::State& State, const TTimes& Mgr, const TTimes& Loop) {
  State.counters["mgr_over_soa"] = Median(Mgr.Wall) / Median(Loop.Wall);
  State.counters["cpu_mgr_over_soa"] = Median(Mgr.Cpu) / Median(Loop.Cpu);
}

// Args: N, warm-up ticks (stepped by the manager on two threads before the loop takes a copy),
// threads (of each).
void BM_AgainstSoa(benchmark::State& State) {
  const auto n = static_cast<size_t>(State.range(0));
  const auto threads = static_cast<int>(State.range(2));
  RandomSeed(1);
  cParticMan pm(Room());
  pm.SetStepThreads(2);
  pm.CreateEffect(Burst(static_cast<float>(n)));
  for (int i = 0; i < State.range(1); ++i) pm.Update();
  pm.SetStepThreads(threads);
  TSoaLoop soa(pm);
  const auto workers = threads > 1 ? std::make_unique<cWorkers>(threads) : nullptr;
  TTimes mgr, loop;
  bool mgrFirst = true;
  for (auto _ : State) {
    if (mgrFirst) mgr.Time([&] { pm.Update(); });
    loop.Time([&] { soa.Tick(workers.get()); });
    if (!mgrFirst) mgr.Time([&] { pm.Update(); });
    mgrFirst = !mgrFirst;
    State.SetIterationTime((mgr.Wall.back() + loop.Wall.back()) * 1e-9);
  }
  if (!soa.SameAs(pm)) State.SkipWithError("the loop and the manager no longer agree bit for bit");
  State.counters["mgr_ns_per_pt"] = Median(mgr.Wall) / double(n);
  State.counters["soa_ns_per_pt"] = Median(loop.Wall) / double(n);
  ReportRatios(State, mgr, loop);
}

// The first tick of a burst of N, emission included, on as many threads each, in turn from
// the same seed: a fresh manager's first Update (made, and its effect created, untimed)
// against the loop's emission and first tick. The manager takes its memory fresh from the
// system for every burst, as the program does after the last effect handed its memory back;
// the loop reuses its arrays from the round before, the best case for it. Both must agree at
// the end. Args: N, threads.
void BM_BurstAgainstSoa(benchmark::State& State) {
  const auto n = static_cast<size_t>(State.range(0));
  const auto threads = static_cast<int>(State.range(1));
  const auto workers = threads > 1 ? std::make_unique<cWorkers>(threads) : nullptr;
  TTimes mgr, loop;
  std::unique_ptr<cParticMan> pm;
  TSoaLoop soa;
  bool mgrFirst = true;
  const auto tickManager = [&] {
    pm.reset();
    RandomSeed(1);
    pm = std::make_unique<cParticMan>(Room());
    pm->SetStepThreads(threads);
    pm->CreateEffect(Burst(static_cast<float>(n)));
    mgr.Time([&] { pm->Update(); });
  };
  const auto tickLoop = [&] {
    RandomSeed(1);
    loop.Time([&] {
      soa.Emit(Burst(static_cast<float>(n)), workers.get());
      soa.Tick(workers.get());
    });
  };
  for (auto _ : State) {
    if (mgrFirst) tickManager();
    tickLoop();
    if (!mgrFirst) tickManager();
    mgrFirst = !mgrFirst;
    State.SetIterationTime((mgr.Wall.back() + loop.Wall.back()) * 1e-9);
  }
  if (!soa.SameAs(*pm)) State.SkipWithError("the loop and the manager no longer agree bit for bit");
  State.counters["mgr_ms"] = Median(mgr.Wall) * 1e-6;
  State.counters["soa_ms"] = Median(loop.Wall) * 1e-6;
  ReportRatios(State, mgr, loop);
}
}  // namespace

// In flight (ticks 21-50), landing (from 100 and from 150 on) and at rest (from 1500 on).
BENCHMARK(BM_AgainstSoa)->ArgsProduct({{1000000}, {20, 100, 150, 1500}, {1, 2}})
    ->ArgNames({"N", "warm", "threads"})
    ->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BurstAgainstSoa)->ArgsProduct({{1000000}, {1, 2}})->ArgNames({"N", "threads"})
    ->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
