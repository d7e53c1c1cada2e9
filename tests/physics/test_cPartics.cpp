#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/physics/ParticsFixture.h"
using namespace partics_test;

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
