#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "tests/physics/ParticsFixture.h"
using namespace partics_test;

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
