#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/uTicks.h"
#include "physics/cPartics.h"
#include "physics/cPlanes.h"
#include "physics/uBigArrays.h"

namespace {
TVertex V(double X, double Y, double Z) { return MakeVertex(X, Y, Z); }

std::vector<TParticle> Snapshot(cParticMan& pm) {
  std::vector<TParticle> out;
  std::lock_guard lock(pm.FCriticalSection1);
  for (size_t i = 0; i < pm.PartCount(); ++i) out.push_back(pm.Particle(i));
  return out;
}

size_t Count(cParticMan& pm) { return Snapshot(pm).size(); }

TEffDef Effect(TEffType Type, float Number, uint16_t LifeMs = 10000) {
  TEffDef e;
  e.EffType = Type;
  e.IniPos = V(0, 0, 500);
  e.ExploExpa = 2;
  e.ExploMode = false;
  e.PartSize = 0.1;
  e.PartNumber = Number;
  e.PartLife = LifeMs;
  e.PartColor = {1, 0.5f, 0.25f, 1};
  e.BounceFactor = 0.5;
  e.GripFactor = 0.8;
  return e;
}

// A manager with no quads, counting its events in the order they fire.
struct Fixture : testing::Test {
  cPlaneMan planes;
  cParticMan pm{planes};
  std::vector<std::string> events;
  size_t countAtWaiting = 0;

  void SetUp() override {
    RandomSeed(7);
    pm.OnEffWaiting = [this](cParticMan& s) {
      EXPECT_EQ(&s, &pm);
      countAtWaiting = Count(pm);  // fires outside the lock
      events.push_back("waiting");
    };
    pm.OnEffCompleted = [this](cParticMan&) { events.push_back("completed"); };
    pm.OnEffOutOfMemory = [this](cParticMan&) { events.push_back("oom"); };
  }
  size_t Stored() {
    std::lock_guard lock(pm.FCriticalSection1);
    return pm.PartCount();
  }
};
using Partics = Fixture;
}  // namespace

TEST(MoveParticle, OneTickFromRestAndAtSpeed) {
  ASSERT_EQ(TickInterval, 10);
  TMoveInfo m;
  m.CurPos = V(5, 6, 7);
  MoveParticle(m);
  EXPECT_EQ(m.Speed.X, 0);
  EXPECT_EQ(m.Speed.Y, 0);
  EXPECT_NEAR(m.Speed.Z, -0.0119998, 5e-8);
  EXPECT_TRUE(m.CurPos.X == 5 && m.CurPos.Y == 6 && m.CurPos.Z == 7);  // moved with the old speed
  EXPECT_EQ(m.Stp, 0);
  EXPECT_EQ(VecLength(m.Dir), 0);

  m = {};
  m.Speed = V(1, 0, 0);
  MoveParticle(m);
  EXPECT_NEAR(m.Speed.X, 0.988256, 5e-7);
  EXPECT_EQ(m.Speed.Y, 0);
  EXPECT_NEAR(m.Speed.Z, -0.0119577, 5e-8);
  EXPECT_NEAR(m.CurPos.X, 16.666666666667, 1e-9);  // 10/6 of the tick in time units
  EXPECT_NEAR(m.Stp, 16.666666666667, 1e-9);
  EXPECT_EQ(m.Dir.X, 1);
  EXPECT_EQ(m.BakSpd.X, 1);
}

TEST(MoveParticle, OwnAccelerationAddsToThePull) {
  TMoveInfo m;
  m.Accel = V(0.001, 0, 0.00072);  // cancels the pull
  MoveParticle(m);
  EXPECT_GT(m.Speed.X, 0.0166);
  EXPECT_LT(m.Speed.X, 0.016667);
  EXPECT_NEAR(m.Speed.Z, 0, 1e-6);
}

TEST(MoveParticle, FallingParticleApproachesTerminalSpeed) {
  TMoveInfo m;
  for (int i = 0; i < 3000; ++i) MoveParticle(m);
  EXPECT_NEAR(-m.Speed.Z, std::sqrt(0.00072 * 1.4142 / 0.001), 1e-5);
  EXPECT_NEAR(-m.Speed.Z, 1.00907, 1e-5);
}

TEST_F(Partics, ExplosionEmitsItsBurstAfterWaitingAndMovesItAtOnce) {
  TEffDef e = Effect(EffExplosion, 1000, 4000);
  pm.CreateEffect(e);
  EXPECT_TRUE(pm.IsRunning());
  EXPECT_EQ(Count(pm), 0u);  // emission waits for the tick
  pm.Update();
  EXPECT_EQ(events, std::vector<std::string>{"waiting"});
  EXPECT_EQ(countAtWaiting, 0u);
  EXPECT_EQ(pm.State(), rsWaiting);
  const auto parts = Snapshot(pm);
  ASSERT_EQ(parts.size(), 1000u);
  for (const TParticle& p : parts) {
    ASSERT_EQ(p.Move.Life, 399);  // 4000 ms at 100 ticks/s, one tick spent
    ASSERT_NE(p.Move.CurPos.Z, 500);
    ASSERT_EQ(p.Def.Size, 0.1);
    ASSERT_EQ(p.Def.BounceFactor, 0.5);
    ASSERT_EQ(p.Def.GripFactor, 0.8);
    ASSERT_EQ(p.Def.Color.G, 0.5f);
  }
  pm.Update();
  EXPECT_EQ(Count(pm), 1000u);  // a burst is emitted once
}

TEST_F(Partics, SpreadSpeeds) {
  TEffDef e = Effect(EffExplosion, 200);
  e.ExploMode = true;
  for (int i = 0; i < 200; ++i) ASSERT_NEAR(VecLength(NewParticle(e).Move.Speed), 1, 1e-15);

  // Random mode: speeds spread over [0, ExploExpa / 2], around the common velocity.
  e.ExploMode = false;
  e.IniVel = V(3, 0, 0);
  double lo = 1, hi = 0;
  for (int i = 0; i < 200; ++i) {
    const double s = VecLength(VecSub(NewParticle(e).Move.Speed, e.IniVel));
    lo = std::min(lo, s);
    hi = std::max(hi, s);
  }
  EXPECT_LE(hi, 1.0);
  EXPECT_GT(hi, 0.9);
  EXPECT_LT(lo, 0.1);
}

TEST_F(Partics, TooSmallABurstEmitsNothingAndCompletes) {
  pm.CreateEffect(Effect(EffExplosion, 0.5f));
  pm.Update();
  EXPECT_EQ(Count(pm), 0u);
  // The tick that ends emission finds the list empty, so the effect ends with it.
  EXPECT_EQ(events, (std::vector<std::string>{"waiting", "completed"}));
  EXPECT_EQ(pm.State(), rsCompleted);
  EXPECT_FALSE(pm.IsRunning());
  pm.Update();
  EXPECT_EQ(events.size(), 2u);
}

TEST_F(Partics, FountainEmitsItsShareEachTick) {
  struct Case {
    float perTick;
    std::vector<size_t> births;  // per tick
  } cases[] = {
      {5, {5, 5, 5, 5}},
      {0.3f, {0, 0, 0, 1, 0, 0, 0, 1}},  // the fraction is dropped after each emission
      {2.5f, {2, 2, 2}},                  // halves round to even
      {3.5f, {4, 4}},
      {1.5f, {2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.perTick);
    cParticMan f(planes);
    f.CreateEffect(Effect(EffFountain, c.perTick));
    std::vector<size_t> births;
    size_t before = 0;
    for (size_t i = 0; i < c.births.size(); ++i) {
      f.Update();
      const size_t now = Count(f);
      births.push_back(now - before);
      before = now;
    }
    EXPECT_EQ(births, c.births);
    EXPECT_EQ(f.State(), rsEmitting);
  }
}

TEST_F(Partics, LifeInTicksAndShortLivedParticlesAreNeverMoved) {
  pm.CreateEffect(Effect(EffExplosion, 3, 5));  // 5 ms: no whole tick of life
  pm.Update();
  auto parts = Snapshot(pm);
  ASSERT_EQ(parts.size(), 3u);
  for (const TParticle& p : parts) {
    EXPECT_EQ(p.Move.Life, 0);
    EXPECT_EQ(p.Move.CurPos.Z, 500);
  }
  for (int tick = 2; tick <= 4; ++tick) pm.Update();
  EXPECT_EQ(Count(pm), 3u);  // dead particles wait for the purge
  pm.Update();               // fifth tick purges
  EXPECT_EQ(Count(pm), 0u);
  EXPECT_EQ(pm.State(), rsWaiting);
  pm.Update();
  EXPECT_EQ(pm.State(), rsCompleted);
}

// Dead particles anywhere in the list, the last one included, go at the fifth tick and the
// living keep their birth order. Each particle is marked by its size, which stepping keeps.
TEST_F(Partics, PurgeEveryFifthTickKeepsTheLivingInOrder) {
  pm.CreateEffect(Effect(EffExplosion, 9));
  pm.Update();
  std::vector<double> keep;
  {
    std::lock_guard lock(pm.FCriticalSection1);
    for (size_t i = 0; i < pm.PartCount(); ++i) {
      TParticle p = pm.Particle(i);
      p.Def.Size = double(i);
      if (i % 2 == 0 || i == 1)
        p.Move.Life = 0;
      else
        keep.push_back(p.Def.Size);
      pm.SetParticle(i, p);
    }
  }
  for (int tick = 2; tick <= 4; ++tick) {
    pm.Update();
    EXPECT_EQ(Count(pm), 9u);
  }
  pm.Update();
  std::vector<double> left;
  for (const TParticle& p : Snapshot(pm)) left.push_back(p.Def.Size);
  EXPECT_EQ(left, keep);
}

TEST_F(Partics, StopEffectEndsEmissionOnceAndCompletesAfterThePurge) {
  pm.CreateEffect(Effect(EffFountain, 1, 30));  // three ticks of life
  pm.Update();
  pm.Update();
  pm.StopEffect();
  pm.StopEffect();
  EXPECT_EQ(events, std::vector<std::string>{"waiting"});
  EXPECT_EQ(pm.State(), rsWaiting);
  pm.CreateEffect(Effect(EffExplosion, 100));  // ignored while running
  int ticks = 0;
  while (Count(pm) > 0 && ticks < 20) {
    pm.Update();
    ++ticks;
    EXPECT_LE(Count(pm), 2u);
  }
  ASSERT_EQ(Count(pm), 0u);
  EXPECT_EQ(pm.State(), rsWaiting);  // found empty only by the next tick
  pm.Update();
  EXPECT_EQ(pm.State(), rsCompleted);
  EXPECT_EQ(events, (std::vector<std::string>{"waiting", "completed"}));
  pm.StopEffect();
  EXPECT_EQ(events.size(), 2u);

  // Once completed, a new effect starts.
  pm.CreateEffect(Effect(EffExplosion, 4));
  pm.Update();
  EXPECT_EQ(Count(pm), 4u);
}

TEST_F(Partics, IdleManagerIsInert) {
  for (int i = 0; i < 10; ++i) pm.Update();
  pm.StopEffect();
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(pm.State(), rsIdle);
  EXPECT_FALSE(pm.IsRunning());
}

// A count no memory can hold: emission stops at the bound, the particles emitted stay and
// the effect runs its course; the event fires once per effect.
TEST_F(Partics, EmissionStopsAtTheBoundAndReportsOnce) {
  cParticMan small(planes, 100);
  int oom = 0, waiting = 0;
  small.OnEffOutOfMemory = [&](cParticMan&) { ++oom; };
  small.OnEffWaiting = [&](cParticMan&) { ++waiting; };
  small.CreateEffect(Effect(EffExplosion, 1e9f, 30));
  small.Update();
  EXPECT_EQ(Count(small), 100u);
  EXPECT_EQ(oom, 1);
  EXPECT_EQ(waiting, 1);
  for (int i = 0; i < 6; ++i) small.Update();
  EXPECT_EQ(small.State(), rsCompleted);

  // A fountain meeting the bound keeps the slots it has and reports once, not per tick.
  small.CreateEffect(Effect(EffFountain, 30, 10000));
  for (int i = 0; i < 10; ++i) small.Update();
  EXPECT_EQ(Count(small), 100u);
  EXPECT_EQ(oom, 2);
  small.StopEffect();
}

TEST(ParticleCap, DefaultBoundFollowsMemory) {
  const size_t cap = DefaultParticleCap();
  EXPECT_GT(cap, 100000u);
  EXPECT_LE(cap, MaxParticleCap);
}

// Slots of purged particles are reused: a steady fountain needs no new storage.
TEST_F(Partics, SteadyFountainReusesSlots) {
  pm.CreateEffect(Effect(EffFountain, 3, 50));  // 5 ticks of life, at most ~25 alive
  size_t most = 0, capacityAt20 = 0;
  for (int i = 0; i < 200; ++i) {
    pm.Update();
    std::lock_guard lock(pm.FCriticalSection1);
    most = std::max(most, pm.PartCount());
    if (i == 20) capacityAt20 = pm.PartCapacity();
  }
  std::lock_guard lock(pm.FCriticalSection1);
  EXPECT_EQ(pm.PartCapacity(), capacityAt20);
  EXPECT_LE(most, 40u);
  EXPECT_LE(pm.PartCapacity(), 2 * most);
}

namespace {
// Address ranges [first, second) in ascending order.
using TRanges = std::vector<std::pair<uintptr_t, uintptr_t>>;

// The process's mappings now.
TRanges Mapped() {
  TRanges out;
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    unsigned long first = 0, end = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx", &first, &end) == 2) out.emplace_back(first, end);
  }
  return out;
}

// The parts of A that overlap B (Keep) or lie outside it (!Keep).
TRanges Overlap(const TRanges& A, const TRanges& B, bool Keep) {
  TRanges out;
  for (auto [first, end] : A) {
    uintptr_t at = first;  // what is left of this range to sort out
    for (auto [bFirst, bEnd] : B) {
      if (bEnd <= at || bFirst >= end) continue;
      if (!Keep && bFirst > at) out.emplace_back(at, bFirst);
      if (Keep) out.emplace_back(std::max(at, bFirst), std::min(end, bEnd));
      at = std::min(end, bEnd);
    }
    if (!Keep && at < end) out.emplace_back(at, end);
  }
  return out;
}

// Bytes of R resident in memory now (the parts still mapped, page by page).
size_t ResidentIn(const TRanges& R) {
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  size_t bytes = 0;
  for (auto [first, end] : Overlap(R, Mapped(), true)) {
    std::vector<unsigned char> pages((end - first + page - 1) / page);
    if (mincore(reinterpret_cast<void*>(first), end - first, pages.data()) != 0) continue;  // gone meanwhile
    for (unsigned char p : pages) bytes += (p & 1) * page;
  }
  return bytes;
}
}  // namespace

// A big effect takes hundreds of megabytes; once it completes they go back to the system,
// those of the drawing copy at the next frame. Counted in the address ranges the effect
// mapped, not in the whole process: a sanitizer keeps the shadow of memory long released
// resident, in ranges of its own reserved at start.
TEST_F(Partics, ABigEffectGivesItsMemoryBackWhenItCompletes) {
  const TRanges before = Mapped();
  pm.CreateEffect(Effect(EffExplosion, 1e6f, 50));
  pm.Update();
  ASSERT_TRUE(pm.CopyForDrawing());
  const TRanges taken = Overlap(Mapped(), before, false);
  const size_t peak = ResidentIn(taken);
  ASSERT_GT(peak, 50'000'000u) << "a million particles should take their room";
  for (int i = 0; i < 100 && pm.IsRunning(); ++i) pm.Update();
  ASSERT_EQ(pm.State(), rsCompleted);
  EXPECT_FALSE(pm.CopyForDrawing());
  EXPECT_EQ(pm.PartCapacity(), 0u);
  EXPECT_LT(ResidentIn(taken), peak / 10) << peak;

  // The next effect gets its memory again.
  pm.CreateEffect(Effect(EffExplosion, 1000, 50));
  pm.Update();
  EXPECT_EQ(Count(pm), 1000u);
  EXPECT_TRUE(pm.CopyForDrawing());
}

// Clear gives the memory back as completion does: the store's at once, the drawing copy's at
// the next frame; and the next effect gets it again.
TEST_F(Partics, ClearGivesTheMemoryBack) {
  const size_t before = BigMappedBytes();
  pm.CreateEffect(Effect(EffExplosion, 1e6f));
  pm.Update();
  ASSERT_TRUE(pm.CopyForDrawing());
  ASSERT_GT(BigMappedBytes(), before + 50'000'000) << "a million particles should take their room";
  pm.ClearEffect();
  EXPECT_EQ(Count(pm), 0u);
  EXPECT_EQ(pm.PartCapacity(), 0u);
  EXPECT_FALSE(pm.CopyForDrawing());
  EXPECT_EQ(BigMappedBytes(), before);
  EXPECT_EQ(events, (std::vector<std::string>{"waiting", "completed"}));

  pm.CreateEffect(Effect(EffExplosion, 1000));
  pm.Update();
  EXPECT_EQ(Count(pm), 1000u);
  EXPECT_TRUE(pm.CopyForDrawing());
}

// Delete while the tick stores a burst of millions: the window's thread waits for the batch in
// progress at most, the burst stops there, and nothing of it survives, memory included.
TEST_F(Partics, ClearDuringABurstStopsIt) {
  const size_t before = BigMappedBytes();
  const float births = 3e6f;
  const TEffDef burst = Effect(EffExplosion, births);
  pm.SetStepThreads(2, 1);  // as in the program: a helper prepares the burst's memory
  RandomSeed(5);
  pm.CreateEffect(burst);
  std::thread tick([&] { pm.Update(); });
  while (Stored() == 0) std::this_thread::yield();  // a first batch is in
  pm.ClearEffect();
  EXPECT_EQ(Count(pm), 0u);
  tick.join();
  EXPECT_EQ(Count(pm), 0u);  // no later batch of it either
  // The burst made its draws from the generator only up to the batch the Clear found.
  const double next = RandomUniform();
  RandomSeed(5);
  for (size_t i = 0; i < size_t(births); ++i) DrawSpeed(burst);
  EXPECT_NE(next, RandomUniform()) << "the whole burst was made before the Clear came in";

  for (int i = 0; i < 3; ++i) pm.Update();
  EXPECT_EQ(pm.State(), rsCompleted);
  EXPECT_EQ(events, (std::vector<std::string>{"waiting", "completed"}));
  EXPECT_EQ(pm.PartCapacity(), 0u);
  EXPECT_FALSE(pm.CopyForDrawing());
  EXPECT_EQ(BigMappedBytes(), before);
}

// A live edit while the tick stores a fountain's big share of a tick lands between two of its
// batches: the newborns stored before it are all the old effect's, those after it the new one's.
TEST_F(Partics, ChangeDuringABurstLandsBetweenBatches) {
  const TEffDef before = Effect(EffFountain, 1e6f);
  TEffDef after = before;
  after.PartSize = 0.3;
  pm.SetStepThreads(2, 1);
  pm.CreateEffect(before);
  std::thread tick([&] { pm.Update(); });
  while (Stored() == 0) std::this_thread::yield();
  EXPECT_TRUE(pm.EmitsFountain());
  EXPECT_TRUE(pm.ChangeEffect(after));
  tick.join();
  {
    std::lock_guard lock(pm.FCriticalSection1);
    ASSERT_EQ(pm.PartCount(), 1'000'000u);
    size_t old = 0, changed = 0;
    while (old < pm.PartCount() && pm.Particle(old).Def.Size == before.PartSize) ++old;
    for (size_t i = old; i < pm.PartCount(); ++i) changed += pm.Particle(i).Def.Size == after.PartSize;
    EXPECT_GT(old, 0u);
    EXPECT_LT(old, pm.PartCount()) << "the whole share was stored before the edit came in";
    EXPECT_EQ(old + changed, pm.PartCount());
  }
  pm.ClearEffect();
}

// A burst large enough for its memory to be prepared by a helper thread, stepped on two
// threads, holds exactly the particles the plain emission and move make from the same seed.
TEST_F(Partics, LargeBurstOnTwoThreadsIsTheFreshParticlesMovedOnce) {
  constexpr size_t n = 120000;
  pm.SetStepThreads(2, 1);
  const TEffDef e = Effect(EffExplosion, static_cast<float>(n));
  RandomSeed(11);
  pm.CreateEffect(e);
  pm.Update();
  const auto parts = Snapshot(pm);
  ASSERT_EQ(parts.size(), n);
  RandomSeed(11);
  for (size_t i = 0; i < n; ++i) {
    TParticle want = NewParticle(e);
    --want.Move.Life;
    MoveParticle(want.Move);
    const TMoveInfo& got = parts[i].Move;
    ASSERT_EQ(got.Life, want.Move.Life);
    for (auto [g, w] : {std::pair{got.CurPos, want.Move.CurPos}, {got.Speed, want.Move.Speed}})
      ASSERT_TRUE(g.X == w.X && g.Y == w.Y && g.Z == w.Z) << "particle " << i;
  }
}

// A collision reads a particle's bounce and grip factors without its Def only while all
// stored particles share them: a newborn or a particle set with others ends the sharing,
// and an emptied store starts afresh with the next newborns'.
TEST(PartStore, FactorsAreEachParticlesOwnOnceTheyDiffer) {
  const auto born = [](double Bounce, double Grip) {
    TParticle p;
    p.Def.BounceFactor = Bounce, p.Def.GripFactor = Grip;
    return p;
  };
  const auto append = [](cPartStore& S, const TParticle& P) {
    S.Reserve(1);
    const TVertex speed{};
    S.FillBorn(S.Grow(1, P), P, &speed, 1);
  };
  const auto factors = [](const cPartStore& S) {
    std::vector<std::pair<double, double>> f;
    for (size_t i = 0; i < S.Count(); ++i) f.emplace_back(S.Factors(i).Bounce, S.Factors(i).Grip);
    return f;
  };
  using F = std::vector<std::pair<double, double>>;
  cPartStore s;
  append(s, born(0.5, 0.8));
  append(s, born(0.5, 0.8));
  EXPECT_EQ(factors(s), (F{{0.5, 0.8}, {0.5, 0.8}}));
  append(s, born(0.3, 0.8));  // another bounce factor
  append(s, born(0.5, 1.0));  // another grip factor
  EXPECT_EQ(factors(s), (F{{0.5, 0.8}, {0.5, 0.8}, {0.3, 0.8}, {0.5, 1.0}}));

  s.Clear();
  append(s, born(0.9, 0.5));
  EXPECT_EQ(factors(s), (F{{0.9, 0.5}}));
  s.Set(0, born(0.1, 0.5));
  EXPECT_EQ(factors(s), (F{{0.1, 0.5}}));
}

// Thinning copies every k-th particle born (dead ones keep their place in the count), k times
// brighter, and counts every live one.
TEST_F(Partics, ThinnedCopyTakesEveryKthInBirthOrderBrighter) {
  pm.CreateEffect(Effect(EffExplosion, 1000, 4000));
  pm.Update();
  size_t live = 1000;
  {
    std::lock_guard lock(pm.FCriticalSection1);
    for (size_t i : {0, 3, 8, 9, 999}) {  // dead, waiting for the purge
      TParticle p = pm.Particle(i);
      p.Move.Life = 0;
      pm.SetParticle(i, p);
      --live;
    }
  }
  struct TCase {
    size_t Limit;
    uint32_t Every;
    size_t Drawn;
  };
  // Of indices 0..999: all live ones; multiples of 8 less 0 and 8 (125 places, 1000 / 4 is
  // still too many); of 1024, only 0, which is dead.
  for (const TCase c : {TCase{SIZE_MAX, 1, 995}, {1000, 1, 995}, {125, 8, 123}, {200, 8, 123}, {1, 1024, 0}}) {
    pm.SetDrawLimit(c.Limit);
    ASSERT_TRUE(pm.CopyForDrawing());
    EXPECT_EQ(pm.DrawnEvery(), c.Every) << c.Limit;
    EXPECT_EQ(pm.LiveCount(), live) << c.Limit;
    ASSERT_EQ(pm.DrawnCount(), c.Drawn) << c.Limit;
    const auto k = static_cast<float>(c.Every);
    for (size_t i = 0; i < pm.DrawnCount(); ++i) {
      ASSERT_EQ(pm.DrawnColors()[4 * i], 1 * k);
      ASSERT_EQ(pm.DrawnColors()[4 * i + 1], 0.5f * k);
      ASSERT_EQ(pm.DrawnColors()[4 * i + 3], 1);  // the alpha stays
    }
  }
  // Once nothing is stored, nothing is thinned (the read-out would say so).
  pm.ClearEffect();
  EXPECT_FALSE(pm.CopyForDrawing());
  EXPECT_EQ(pm.DrawnEvery(), 1u);
}

// A thinned picture keeps its particles while others die around them: a purge that closes
// the gaps of dead particles, shifting every survivor's place in the store, changes none of
// the particles drawn (else the picture shimmers, a new subset at every purge).
TEST_F(Partics, ThinnedPictureKeepsItsParticlesThroughAPurge) {
  pm.CreateEffect(Effect(EffFountain, 50, 10000));
  for (int i = 0; i < 3; ++i) pm.Update();  // 150 particles; the purge comes at the fifth tick
  pm.StopEffect();
  {
    std::lock_guard lock(pm.FCriticalSection1);
    ASSERT_EQ(pm.PartCount(), 150u);
    // The oldest die first, as in a fountain, and a few others (fewer than the k of the picture
    // in a row, so that each shift is unlike a multiple of it).
    for (size_t i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 37, 38, 90, 121}) {
      TParticle p = pm.Particle(i);
      p.Move.Life = 0;
      pm.SetParticle(i, p);
    }
  }
  // The particles of the last copy, each named by its place among the live ones stored (which
  // the purge keeps in order), found by position.
  const auto drawn = [this] {
    std::map<std::array<float, 3>, size_t> place;
    for (const TParticle& p : Snapshot(pm))
      if (p.Move.Life > 0) {
        const TVertex at = p.Move.CurPos;
        const size_t n = place.size();
        EXPECT_TRUE(place.emplace(std::array{float(at.X), float(at.Y), float(at.Z)}, n).second);
      }
    std::set<size_t> out;
    for (size_t i = 0; i < pm.DrawnCount(); ++i) {
      const float* at = pm.DrawnPositions() + 3 * i;
      const auto found = place.find({at[0], at[1], at[2]});
      EXPECT_NE(found, place.end()) << "a drawn particle that is not a live one";
      if (found != place.end()) out.insert(found->second);
    }
    return out;
  };
  pm.SetDrawLimit(40);
  ASSERT_TRUE(pm.CopyForDrawing());
  ASSERT_EQ(pm.DrawnEvery(), 4u);
  const std::set<size_t> beforePurge = drawn();
  EXPECT_GE(beforePurge.size(), 30u);
  pm.Update();
  pm.Update();
  ASSERT_EQ(Count(pm), 133u) << "the purge ran";
  ASSERT_TRUE(pm.CopyForDrawing());
  ASSERT_EQ(pm.DrawnEvery(), 4u);
  EXPECT_EQ(drawn(), beforePurge);
}

// The simulation runs the same bits whether or how thinly it is drawn.
TEST(PartDrawing, ThinningLeavesTheSimulationAlone) {
  cPlaneMan planes;
  auto run = [&](bool Draw) {
    RandomSeed(11);
    cParticMan pm{planes};
    pm.CreateEffect(Effect(EffExplosion, 5000, 2000));
    for (int tick = 0; tick < 120; ++tick) {
      pm.SetDrawLimit(1 + tick * 50);
      if (Draw) pm.CopyForDrawing();
      pm.Update();
    }
    return Snapshot(pm);
  };
  const std::vector<TParticle> drawn = run(true), plain = run(false);
  ASSERT_EQ(drawn.size(), plain.size());
  ASSERT_GT(drawn.size(), 0u);
  auto bits = [](TVertex V) { return std::vector<double>{V.X, V.Y, V.Z}; };
  for (size_t i = 0; i < drawn.size(); ++i) {
    ASSERT_EQ(drawn[i].Move.Life, plain[i].Move.Life);
    ASSERT_EQ(bits(drawn[i].Move.CurPos), bits(plain[i].Move.CurPos));
    ASSERT_EQ(bits(drawn[i].Move.Speed), bits(plain[i].Move.Speed));
  }
}

// While every particle has the Def of the first newborns, the store keeps one Def and a colour
// code each: a particle set with a colour that coming to rest could give it keeps the sharing,
// any other difference (colour, size, factors) gives every particle its own Def, and each
// particle still reads back the Def it was given.
TEST(PartStore, DefSharedUntilOneDiffers) {
  TDefInfo own;
  own.Size = 1, own.BounceFactor = 0.5, own.GripFactor = 0.8, own.Color = {1, 1, 0.5f, 0.75f};
  TGlColor faded = own.Color, rested = own.Color;
  TakeRestColor(faded, 7);
  TakeRestColor(rested, FadeSpan);
  const auto with = [&own](auto Change) {
    TDefInfo d = own;
    Change(d);
    return d;
  };
  struct TCase {
    const char* What;
    TDefInfo Def;
    bool StaysShared;
  };
  const TCase cases[] = {
      {"the same Def", own, true},
      {"faded at rest", with([&](TDefInfo& D) { D.Color = faded; }), true},
      {"at rest", with([&](TDefInfo& D) { D.Color = rested; }), true},
      {"another colour", with([](TDefInfo& D) { D.Color.G = 0.25f; }), false},
      {"another size", with([](TDefInfo& D) { D.Size = 2; }), false},
      {"another bounce factor", with([](TDefInfo& D) { D.BounceFactor = 0.3; }), false},
  };
  const auto same = [](const TDefInfo& A, const TDefInfo& B) { return std::memcmp(&A, &B, sizeof A) == 0; };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    cPartStore s;
    TParticle born;
    born.Def = own;
    born.Move.Life = 100;
    const TVertex speeds[3]{};
    s.Reserve(3);
    s.FillBorn(s.Grow(3, born), born, speeds, 3);
    TParticle p = s.Get(1);
    p.Def = c.Def;
    s.Set(1, p);
    EXPECT_EQ(s.DefShared(), c.StaysShared);
    EXPECT_TRUE(same(s.Get(0).Def, own));
    EXPECT_TRUE(same(s.Get(1).Def, c.Def));
    EXPECT_TRUE(same(s.Get(2).Def, own));
    s.Life[0] = 0;  // the purge keeps each survivor's own Def
    s.RemoveDead();
    EXPECT_TRUE(same(s.Get(0).Def, c.Def));
    EXPECT_TRUE(same(s.Get(1).Def, own));
  }
}
