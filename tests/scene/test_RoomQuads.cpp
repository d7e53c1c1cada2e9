#include <gtest/gtest.h>

#include <cmath>

#include "scene/uWork.h"

namespace {
TVertex V(double X, double Y, double Z) { return MakeVertex(X, Y, Z); }

struct RoomQuadsTest : testing::Test {
  cPlaneMan pm;
  void SetUp() override {
    AddRoomQuads(pm);
  }
  // Moves a particle that sticks at first contact in a straight step from From to To.
  TVertex Drop(TVertex From, TVertex To) {
    TDefInfo def;
    TMoveInfo m;
    m.Life = 100;
    m.CurPos = To;
    m.Dir = VecNormalize(VecSub(To, From));
    m.Stp = VecLength(VecSub(To, From));
    m.BakSpd = m.Speed = m.Dir;
    pm.CheckCollision(def, m);
    return m.CurPos;
  }
};
}  // namespace

// Every quad must be a consistent one-sided rectangle, or particles slip through its edges.
TEST(RoomQuads, EveryQuadIsConsistent) {
  const char* names[] = {"floor", "seil", "rwall", "cflr", "clef",
                         "crgt",  "cfnt", "cbak",  "plfr", "plbk"};
  const auto quads = RoomQuads();
  for (int i = 0; i < PlaneCount; ++i) {
    const TPlane4& q = quads[i];
    SCOPED_TRACE(q.Name);
    EXPECT_EQ(q.Name, names[i]);
    EXPECT_NEAR(VecLength(q.Normal), 1, 1e-15);
    TVertex centre;
    for (const TVertex& p : q.Points) centre = VecAdd(centre, VecScale(p, 0.25));
    for (int k = 0; k < 4; ++k) {
      const TVertex a = q.Points[k], b = q.Points[(k + 1) % 4];
      // The panel's upper quad has its two high corners at Z = 200.2 while its plane runs
      // through Z = Y + 101.2: they sit 2 units low, which moves that edge in to Y = 100.
      const bool lowCorner = i == 8 && (k == 1 || k == 2);
      EXPECT_NEAR(VecDot(VecSub(a, q.Point), q.Normal), lowCorner ? -2 * std::sqrt(0.5) : 0,
                  1e-9);
      EXPECT_NEAR(VecLength(q.Sides[k]), 1, 1e-15);
      EXPECT_NEAR(VecDot(q.Sides[k], VecSub(b, a)), 0, 1e-9);
      EXPECT_NEAR(VecDot(q.Sides[k], q.Normal), 0, 1e-15);
      const TVertex mid = VecScale(VecAdd(a, b), 0.5);
      EXPECT_GT(VecDot(q.Sides[k], VecSub(centre, mid)), 0);  // points into the quad
    }
  }
  const double s = std::sqrt(0.5);
  EXPECT_NEAR(quads[8].Normal.Y, -s, 1e-15);
  EXPECT_NEAR(quads[8].Normal.Z, s, 1e-15);
  EXPECT_NEAR(quads[9].Normal.Y, s, 1e-15);
  EXPECT_NEAR(quads[9].Normal.Z, -s, 1e-15);
}

TEST_F(RoomQuadsTest, SurfacesSitWhereTheDrawnOnesAre) {
  struct Case {
    const char* what;
    TVertex from, to, rest;
  } cases[] = {
      {"floor, 0.2 above the drawn floor", V(500, 500, 5), V(500, 500, -5), V(500, 500, 0.2)},
      {"ceiling, 0.2 below", V(-500, 300, 990), V(-500, 300, 1010), V(-500, 300, 999.8)},
      {"right wall", V(990, 0, 500), V(1010, 0, 500), V(1000, 0, 500)},
      {"cube top, 0.2 above", V(50, -50, 210), V(50, -50, 190), V(50, -50, 200.2)},
      {"cube left", V(-110, 0, 100), V(-90, 0, 100), V(-100, 0, 100)},
      {"cube right", V(110, 0, 100), V(90, 0, 100), V(100, 0, 100)},
      {"cube front", V(0, -110, 100), V(0, -90, 100), V(0, -100, 100)},
      {"cube back", V(0, 110, 100), V(0, 90, 100), V(0, 100, 100)},
      {"panel upper face, 1.2 above", V(250, 50, 160), V(250, 50, 140), V(250, 50, 151.2)},
      {"panel lower face", V(250, 50, 140), V(250, 50, 160), V(250, 50, 149)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TVertex p = Drop(c.from, c.to);
    EXPECT_NEAR(p.X, c.rest.X, 1e-6);
    EXPECT_NEAR(p.Y, c.rest.Y, 1e-6);
    EXPECT_NEAR(p.Z, c.rest.Z, 1e-6);
  }
}

TEST_F(RoomQuadsTest, OpenSidesAndTheCubeBottomLetParticlesThrough) {
  const struct {
    const char* what;
    TVertex from, to;
  } cases[] = {
      {"left wall", V(-990, 0, 500), V(-1010, 0, 500)},
      {"wall at Y = 1000", V(0, 990, 500), V(0, 1010, 500)},
      {"wall at Y = -1000", V(0, -990, 500), V(0, -1010, 500)},
      {"cube bottom", V(0, 0, -5), V(0, 0, 5)},
      {"cube sides from inside", V(-90, 0, 100), V(-110, 0, 100)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TVertex p = Drop(c.from, c.to);
    EXPECT_EQ(p.X, c.to.X);
    EXPECT_EQ(p.Y, c.to.Y);
    EXPECT_EQ(p.Z, c.to.Z);
  }
}

// A full explosion over the cube and panel: nothing ends up under the floor inside the
// room, inside the cube, or under the panel's upper face from above.
TEST(RoomQuads, ExplosionStaysOutOfTheSolids) {
  cPlaneMan planes;
  AddRoomQuads(planes);
  cParticMan pm(planes);
  RandomSeed(11);
  TEffDef e;
  e.IniPos = V(230, 0, 240);
  e.ExploExpa = 2.0;
  e.PartNumber = 2000;
  e.PartLife = 20000;
  e.BounceFactor = 0.5;
  e.GripFactor = 0.8;
  pm.CreateEffect(e);
  int resting = 0;
  for (int tick = 0; tick < 600; ++tick) pm.Update();
  std::lock_guard lock(pm.FCriticalSection1);
  for (size_t i = 0; i < pm.PartCount(); ++i) {
    const TParticle particle = pm.Particle(i);
    const TParticle* p = &particle;
    const TVertex c = p->Move.CurPos;
    if (std::fabs(c.X) > 1000 || std::fabs(c.Y) > 1000) continue;  // left through an open side
    ASSERT_GE(c.Z, 0.2 - 1e-6);
    ASSERT_FALSE(std::fabs(c.X) < 100 - 1e-6 && std::fabs(c.Y) < 100 - 1e-6 && c.Z < 200.2 - 1e-6);
    if (VecLength(p->Move.Speed) == 0) ++resting;
  }
  EXPECT_GT(resting, 100);
}
