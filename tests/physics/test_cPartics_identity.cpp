// The tick's stepping (blocks of particles moved several at a time, quads screened out, the
// work split over threads, denormals flushed) against the plain loop: MoveParticle then
// CheckCollision with every quad, particle after particle in birth order. Every field a tick
// hands the next (all but the step's Dir, Stp and BakSpd, which the store does not keep) of
// every live particle must agree bit for bit after every tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <random>
#include <tuple>
#include <vector>

#include "core/uTicks.h"
#include "physics/cPartics.h"
#include "physics/cPlanes.h"
#include "physics/cWorkers.h"
#include "physics/uStepStages.h"
#include "scene/uWork.h"
#include "settings/uPresets.h"
#include "settings/uSettingsForm.h"

namespace {

// Under the sanitizers a tick costs ten to fifty times more: there the runs check memory and
// threads on fewer presets and ticks, and the plain build compares every combination in full.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif
constexpr int HardCaseTicks = Sanitized ? 60 : 420;

std::vector<int> PresetTags() {
  if (Sanitized) return {2, 7};  // one explosion, one fountain
  std::vector<int> tags;
  for (int tag = 1; tag <= PresetCount; ++tag) tags.push_back(tag);
  return tags;
}

const cPlaneMan& Room() {
  static const cPlaneMan planes = [] {
    cPlaneMan p;
    AddRoomQuads(p);
    return p;
  }();
  return planes;
}

// The plain loop, with the emission rule of the manager (the same draws in the same order).
struct TReference {
  std::vector<TParticle> Parts;
  TEffDef Def;
  bool Emitting = true;
  const cPlaneMan* Planes = &Room();

  void Tick() {
    if (Emitting) Emit();
    for (TParticle& p : Parts) {
      if (p.Move.Life == 0) continue;
      --p.Move.Life;
      MoveParticle(p.Move);
      Planes->CheckCollision(p.Def, p.Move);
    }
  }
  void Emit() {
    Emitting = Def.EffType == EffFountain;
    Def._PartCount += Def.PartNumber;
    if (!(Def._PartCount >= 1)) return;
    const double n = std::nearbyint(static_cast<double>(Def._PartCount));
    Def._PartCount = 0;
    for (double i = 0; i < n; ++i) Parts.push_back(NewParticle(Def));
  }
};

// The bits of every field a tick hands the next. A particle whose speed has overflowed (the
// integrator diverges above a few hundred units per time unit) carries NaNs; which sign bit
// the hardware gives a NaN depends on the operand order an instruction happens to take, so
// every NaN counts as one.
std::vector<uint64_t> Bits(const TParticle& P) {
  std::vector<uint64_t> b;
  const TDefInfo& d = P.Def;
  const TMoveInfo& m = P.Move;
  for (double x : {d.Size, d.BounceFactor, d.GripFactor, m.Speed.X, m.Speed.Y, m.Speed.Z, m.Accel.X,
                   m.Accel.Y, m.Accel.Z, m.CurPos.X, m.CurPos.Y, m.CurPos.Z})
    b.push_back(std::isnan(x) ? ~uint64_t{0} : std::bit_cast<uint64_t>(x));
  for (float x : {d.Color.R, d.Color.G, d.Color.B, d.Color.A}) b.push_back(std::bit_cast<uint32_t>(x));
  b.push_back(m.Life);
  return b;
}

std::vector<TParticle> Live(const std::vector<TParticle>& All) {
  std::vector<TParticle> live;
  for (const TParticle& p : All)
    if (p.Move.Life > 0) live.push_back(p);
  return live;
}

std::vector<TParticle> Stored(cParticMan& Pm) {
  std::lock_guard lock(Pm.FCriticalSection1);
  std::vector<TParticle> all;
  for (size_t i = 0; i < Pm.PartCount(); ++i) all.push_back(Pm.Particle(i));
  return all;
}

// Live particles of both, in order, field by field; stops at the first difference.
void ExpectSame(const std::vector<TParticle>& Got, const std::vector<TParticle>& Want, int Tick) {
  const auto got = Live(Got);
  const auto want = Live(Want);
  ASSERT_EQ(got.size(), want.size()) << "tick " << Tick;
  for (size_t i = 0; i < got.size(); ++i)
    ASSERT_EQ(Bits(got[i]), Bits(want[i])) << "tick " << Tick << ", live particle " << i;
}

TEffDef PresetDef(int Tag) {
  cPlaneMan none;
  cParticMan idle(none);
  TSettingsForm form(idle, [](uint32_t) {}, [] {});
  form.StartDemoBtClick(Tag);
  return ReadEffectDef(form.Fields);
}

// Hard cases, placed by hand: exact contacts, tolerance bands, corners, several bounces in one
// tick, huge speeds, particles at rest, grazing motion, a random crowd of all of these, and
// particles with accelerations of their own.
std::vector<TParticle> HardCases() {
  std::vector<TParticle> cases;
  std::mt19937_64 rng(2024);
  std::uniform_real_distribution<double> unit(0, 1);
  const auto add = [&](TVertex Pos, TVertex Speed, double Bounce, double Grip, uint16_t Life) {
    TParticle p;
    p.Def = {1.0, Bounce, Grip, {1, 1, 0.5f, 1}};
    p.Move.Life = Life;
    p.Move.Speed = p.Move.BakSpd = Speed;
    p.Move.CurPos = Pos;
    cases.push_back(p);
  };
  const auto direction = [&] {
    const double z = 2 * unit(rng) - 1, t = 6.283185307179586 * unit(rng), r = std::sqrt(1 - z * z);
    return MakeVertex(r * std::cos(t), r * std::sin(t), z);
  };
  for (const TPlane4& q : Room().Planes) {
    // At rest, and falling or flying onto the plane, from exactly on it and from within,
    // at and beyond the tolerance in front of it; at the centre, the corners and the edges.
    std::vector<TVertex> spots{q.Point};
    for (int i = 0; i < 4; ++i) {
      spots.push_back(q.Points[i]);
      spots.push_back(VecScale(VecAdd(q.Points[i], q.Points[(i + 1) % 4]), 0.5));
    }
    for (const TVertex& at : spots)
      for (double off : {0.0, 1e-9, 1e-8, 2e-8, 1e-7, -1e-9, 0.1, 0.2}) {
        const TVertex pos = VecAdd(at, VecScale(q.Normal, off));
        add(pos, {}, 0.5, 0.8, 300);
        add(pos, VecScale(q.Normal, -0.5), 0.5, 0.8, 300);
        add(pos, VecScale(q.Normal, -0.0449), 0.5, 0.8, 40);  // 0.075 after the first bounce
        add(pos, VecAdd(VecScale(q.Normal, -0.3), MakeVertex(0.2, -0.1, 0)), 1, 1, 300);
        add(pos, VecScale(q.Normal, -2), 1e-9, 0.5, 300);  // stops at once
      }
  }
  // Corners: the wall meets the floor and the ceiling; the cube's top corners and edges.
  for (TVertex corner : {MakeVertex(1000, 0, 0), MakeVertex(1000, 500, 1000), MakeVertex(100, 100, 200),
                         MakeVertex(-100, 100, 200), MakeVertex(100, 0, 200), MakeVertex(-100, -100, 0)})
    for (int k = 0; k < 40; ++k) {
      const TVertex d = direction();
      add(VecSub(corner, VecScale(d, 10)), VecScale(d, 9 + k), 0.9, k % 2 ? 1 : 0.5, 300);
      // Slowly, with a bounce that leaves too little speed to bounce again: where the rest of
      // the step crosses the other plane, the particle comes to rest within the same tick.
      add(VecSub(corner, VecScale(d, 10)), VecScale(d, 0.7 + 0.02 * k), 0.05, 1, 300);
    }
  // Ping-pong between floor and ceiling: dozens of bounces within one tick.
  for (double s : {600.0, 3000.0, -6000.0}) add(MakeVertex(500, -300, 500), MakeVertex(0, 0, s), 1, 1, 300);
  add(MakeVertex(500, -300, 500), MakeVertex(0.001, 0, 6000), 0.99, 1, 300);
  // Huge speeds in all directions.
  for (int k = 0; k < 100; ++k) add(MakeVertex(300, 300, 500), VecScale(direction(), 1e6), 0.5, 0.8, 300);
  // Grazing: along the floor, the ramp and the wall.
  for (double z : {0.0, 1e-9, 1e-8, 2e-8}) add(MakeVertex(-900, 0, z), MakeVertex(3, 0, 0), 0.5, 0.8, 300);
  // A random crowd in and around the room: every speed scale, some dying during the run.
  for (int k = 0; k < 3000; ++k) {
    const TVertex pos{2200 * unit(rng) - 1100, 2200 * unit(rng) - 1100, 1200 * unit(rng) - 100};
    const double speed = std::pow(10.0, 7 * unit(rng) - 3);
    const double bounces[] = {0, 1e-9, 0.3, 0.5, 1};
    const double grips[] = {0.5, 0.8, 1};
    add(pos, VecScale(direction(), speed), bounces[k % 5], grips[k % 3],
        static_cast<uint16_t>(1 + rng() % 400));
  }
  // Not a number: a speed with a NaN (a length that is NaN, a direction of zero), and one whose
  // length overflows.
  const double nan = std::nan("");
  add(MakeVertex(0, 500, 500), MakeVertex(nan, 0, 0), 0.5, 0.8, 300);
  add(MakeVertex(0, 500, 500), MakeVertex(0, 0, -nan), 1e-9, 0.5, 300);
  add(MakeVertex(0, -500, 500), MakeVertex(1e300, -1e300, 1), 0.5, 0.8, 300);
  // Accelerations of their own, unlike the rest's: stored and stepped one per particle.
  for (int k = 0; k < 40; ++k) {
    add(MakeVertex(200 + 10 * k, 300, 400), VecScale(direction(), k % 4), 0.5, 0.8, 300);
    cases.back().Move.Accel = VecScale(direction(), 0.0005 * (k + 1));
  }
  return cases;
}

// The stepping loops drop a step's direction where VecNormalizeBy gives zero: below the cut-off
// and where the length is not a number.
TEST(LaneForms, DirectionCutOffAsVecNormalize) {
  const double nan = std::nan(""), inf = HUGE_VAL;
  const double lengths[8] = {0, NormEps / 2, NormEps, 1, inf, nan, -nan, -1};
  for (int i = 0; i < 8; ++i) {
    const double want = VecNormalizeBy({0.5 * lengths[i], 0, 0}, lengths[i]).X == 0 ? 0.0 : 0.5;
    EXPECT_EQ(ZeroBelow(lengths[i], NormEps, 0.5), want) << lengths[i];
    EXPECT_EQ(want, i >= 2 && i <= 4 ? 0.5 : 0.0) << lengths[i];
  }
}

// Hard cases on a number of threads and an instruction set of the stepping loop.
struct ThreadCounts : testing::TestWithParam<std::tuple<int, TStepIsa>> {
  void Configure(cParticMan& Pm) {
    Pm.SetStepThreads(std::get<0>(GetParam()), 1);  // split even a handful of particles
    if (!Pm.SetStepIsa(std::get<1>(GetParam()))) GTEST_SKIP() << "instruction set not available";
  }
};
}  // namespace

// The ten presets, emitted by the manager and by the plain loop from the same seed. The
// generator is shared, so the manager runs first and its live particles are kept per tick.
struct PresetRuns : testing::TestWithParam<std::tuple<int, int, TStepIsa>> {};

TEST_P(PresetRuns, StepAsThePlainLoop) {
  const auto [tag, threads, isa] = GetParam();
  const TEffDef def = PresetDef(tag);
  const int ticks = Sanitized ? 60 : def.EffType == EffExplosion ? 510 : 400;
  std::vector<std::vector<TParticle>> seen;
  cParticMan pm(Room());
  pm.SetStepThreads(threads, 1);  // split even a handful of particles
  if (!pm.SetStepIsa(isa)) GTEST_SKIP() << "instruction set not available";
  pm.CreateEffect(def);
  RandomSeed(100 + tag);
  for (int tick = 1; tick <= ticks; ++tick) {
    pm.Update();
    seen.push_back(Live(Stored(pm)));
  }
  TReference ref;
  ref.Def = def;
  RandomSeed(100 + tag);
  for (int tick = 1; tick <= ticks; ++tick) {
    ref.Tick();
    const auto want = Live(ref.Parts);
    const auto& got = seen[tick - 1];
    ASSERT_EQ(got.size(), want.size()) << "tick " << tick;
    for (size_t i = 0; i < got.size(); ++i)
      ASSERT_EQ(Bits(got[i]), Bits(want[i])) << "tick " << tick << ", live particle " << i;
  }
  size_t most = 0;
  for (const auto& live : seen) most = std::max(most, live.size());
  EXPECT_GT(most, 250u);  // the comparison did see a crowd
}

INSTANTIATE_TEST_SUITE_P(Stepping, PresetRuns,
                         testing::Combine(testing::ValuesIn(PresetTags()),
                                          testing::Values(1, 2, 3),
                                          testing::Values(isaBaseline, isaAvx2)));

TEST_P(ThreadCounts, HardCasesStepAsThePlainLoop) {
  const std::vector<TParticle> cases = HardCases();
  cParticMan pm(Room());
  Configure(pm);
  if (IsSkipped()) return;
  TEffDef holder;
  holder.PartNumber = static_cast<float>(cases.size());
  holder.PartLife = 1000;
  pm.CreateEffect(holder);
  pm.Update();  // emits the slots the cases are placed in
  {
    std::lock_guard lock(pm.FCriticalSection1);
    ASSERT_EQ(pm.PartCount(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) pm.SetParticle(i, cases[i]);
  }
  TReference ref;
  ref.Parts = cases;
  ref.Emitting = false;
  for (int tick = 1; tick <= HardCaseTicks; ++tick) {
    pm.Update();
    ref.Tick();
    ASSERT_NO_FATAL_FAILURE(ExpectSame(Stored(pm), ref.Parts, tick));
  }
}

INSTANTIATE_TEST_SUITE_P(Stepping, ThreadCounts,
                         testing::Combine(testing::Values(1, 2, 3),
                                          testing::Values(isaBaseline, isaAvx2)));

// Denormals are flushed on every thread that steps, the caller's own mode is left as it
// was, and a denormal input gives the same result on one thread as on three.
TEST(SteppingMode, DenormalsFlushedOnEveryThreadAndRestoredAfter) {
  ASSERT_FALSE(TDenormalsOff::Active());
  std::vector<std::vector<TParticle>> results;
  for (int threads : {1, 3}) {
    cParticMan pm(Room());
    pm.SetStepThreads(threads, 1);
    TEffDef e;
    e.PartNumber = 1000;
    e.PartLife = 1000;
    e.IniPos = MakeVertex(500, 500, 500);
    pm.CreateEffect(e);
    pm.Update();
    {
      std::lock_guard lock(pm.FCriticalSection1);
      for (size_t i = 0; i < pm.PartCount(); ++i) {
        TParticle p = pm.Particle(i);
        p.Move.Speed = MakeVertex(1e-310 * double(i % 7), 3e-309, 0);
        pm.SetParticle(i, p);
      }
    }
    pm.Update();
    EXPECT_FALSE(TDenormalsOff::Active());  // the single-step path leaves the UI thread as it was
    results.push_back(Stored(pm));
    for (const TParticle& p : results.back()) {
      // Flushed on whichever thread stepped it (unflushed, Y would stay near 3e-309).
      ASSERT_EQ(p.Move.Speed.X, 0);
      ASSERT_EQ(p.Move.Speed.Y, 0);
    }
  }
  ASSERT_EQ(results[0].size(), results[1].size());
  for (size_t i = 0; i < results[0].size(); ++i) ASSERT_EQ(Bits(results[0][i]), Bits(results[1][i]));
}

// Particles lying still go dormant (only their life is counted down) and still agree with the
// plain loop on every tick: at both phases of their cycle, through the fade and death, and
// when what proved them dormant changes: a particle set anew, a new tick length, a quad
// moved, an acceleration of a particle's own (which ends dormancy for the rest of the run:
// a second run goes through the fade dormant).
struct Dormancy : testing::TestWithParam<bool> {};

TEST_P(Dormancy, StepsAsThePlainLoop) {
  const bool ownAccel = GetParam();
  cPlaneMan planes = Room();
  TEffDef def;
  def.EffType = EffExplosion;
  def.IniPos = MakeVertex(230, 0, 240);
  def.ExploExpa = 2.0;
  def.PartNumber = Sanitized ? 300 : 1500;
  def.PartLife = 11000;
  def.BounceFactor = 0.5;
  def.GripFactor = 0.8;
  cParticMan pm(planes);
  pm.SetStepThreads(2, 1);
  pm.CreateEffect(def);
  TReference ref;
  ref.Def = def;
  ref.Planes = &planes;
  RandomSeed(7);
  pm.Update();
  RandomSeed(7);
  ref.Tick();
  const uint8_t tickInterval = TickInterval;
  const auto both = [&](auto Change) {
    std::lock_guard lock(pm.FCriticalSection1);
    Change(pm, ref.Parts);
  };
  const auto set = [](cParticMan& Pm, std::vector<TParticle>& Ref, size_t I, const TParticle& P) {
    Pm.SetParticle(I, P);
    Ref[I] = P;
  };
  const auto dormant = [&] {
    std::lock_guard lock(pm.FCriticalSection1);
    return pm.DormantCount();
  };
  for (int tick = 2; tick <= 1110; ++tick) {
    if (tick == 700) {
      EXPECT_GT(dormant(), Live(ref.Parts).size() * 9 / 10);  // nearly all lie still by now
      both([&](cParticMan& Pm, std::vector<TParticle>& Ref) {
        for (size_t i = 0; i < 20; ++i) {  // kicked up, or set just as they are
          TParticle p = Pm.Particle(i);
          if (i % 2) p.Move.Speed = MakeVertex(0, 0.3, 0.5);
          set(Pm, Ref, i, p);
        }
      });
    }
    if (tick == 760) TickInterval = 12;
    if (tick == 820) {
      EXPECT_GT(dormant(), 0u);
      both([&](cParticMan&, std::vector<TParticle>&) {
        for (TPlane4& q : planes.Planes)
          if (q.Normal.Z == 1) {  // the floor, lowered: the dormant fall onto it anew
            q.Point.Z -= 0.1;
            for (TVertex& c : q.Points) c.Z -= 0.1;
          }
      });
    }
    if (tick == 900 && ownAccel) {
      EXPECT_GT(dormant(), 0u);
      both([&](cParticMan& Pm, std::vector<TParticle>& Ref) {
        TParticle p = Pm.Particle(25);
        p.Move.Accel = MakeVertex(0, 0, 0.0001);
        set(Pm, Ref, 25, p);
      });
    }
    pm.Update();
    ref.Tick();
    ASSERT_NO_FATAL_FAILURE(ExpectSame(Stored(pm), ref.Parts, tick));
    if (ownAccel && tick >= 900) {
      ASSERT_EQ(dormant(), 0u) << "tick " << tick;
    }
  }
  TickInterval = tickInterval;
  EXPECT_TRUE(Live(ref.Parts).empty());  // the run went through the fade and death
}

INSTANTIATE_TEST_SUITE_P(SteppingMode, Dormancy, testing::Bool());
