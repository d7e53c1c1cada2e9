#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "physics/cPlanes.h"

namespace {
TVertex V(double X, double Y, double Z) { return MakeVertex(X, Y, Z); }

// A square in the plane Z = 0 facing up, X from -1 to XMax, Y from -1 to 1.
TPlane4 Floor(double XMax = 1) {
  return {V(0, 0, 0), V(0, 0, 1), {V(-1, -1, 0), V(-1, 1, 0), V(XMax, 1, 0), V(XMax, -1, 0)},
          {V(1, 0, 0), V(0, -1, 0), V(-1, 0, 0), V(0, 1, 0)}, "floor"};
}

// A wall at X = 1 facing -X, Y from -1 to 1, Z from 0 to 2.
TPlane4 Wall() {
  return {V(1, 0, 1), V(-1, 0, 0), {V(1, 1, 0), V(1, 1, 2), V(1, -1, 2), V(1, -1, 0)},
          {V(0, -1, 0), V(0, 0, -1), V(0, 1, 0), V(0, 0, 1)}, "wall"};
}

// The motion state the integrator leaves after a straight step from From to To made with
// velocity BakSpd.
TMoveInfo Stepped(TVertex From, TVertex To, TVertex BakSpd, uint16_t Life = 100) {
  TMoveInfo m;
  m.Life = Life;
  const TVertex d = VecSub(To, From);
  m.CurPos = To;
  m.Dir = VecNormalize(d);
  m.Stp = VecLength(d);
  m.Speed = BakSpd;
  m.BakSpd = BakSpd;
  return m;
}

TDefInfo Particle(double Bounce, double Grip) {
  TDefInfo d;
  d.BounceFactor = Bounce;
  d.GripFactor = Grip;
  d.Color = {1, 0, 0, 1};
  return d;
}

bool Same(const TVertex& A, const TVertex& B) { return A.X == B.X && A.Y == B.Y && A.Z == B.Z; }
}  // namespace

// Which steps count as a front-face crossing of the floor; a stopping particle (bounce 0)
// shows it: it stays put when nothing counts, and rests at the crossing otherwise.
TEST(Planes, WhichStepsCross) {
  struct Case {
    const char* what;
    TVertex from, to;
    bool collides;
  } cases[] = {
      {"parallel above", V(-0.5, 0, 0.5), V(0.5, 0, 0.5), false},
      {"parallel in the plane", V(-0.5, 0, 0), V(0.5, 0, 0), false},
      {"from behind", V(0, 0, -0.5), V(0, 0, 0.5), false},
      {"ends exactly on the plane (T = 0)", V(0, 0, 1), V(0, 0, 0), true},
      {"ends short by less than PlaneEps", V(0, 0, 1), V(0, 0, 5e-9), true},
      {"ends short by more than PlaneEps", V(0, 0, 1), V(0, 0, 2e-8), false},
      {"starts exactly on the plane (T = -Stp)", V(0, 0, 0), V(0, 0, -1), false},
      {"crosses well inside", V(0.3, 0.2, 1), V(0.3, 0.2, -1), true},
      {"outside an edge by less than PlaneEps", V(1 + 5e-9, 0, 1), V(1 + 5e-9, 0, -1), true},
      {"outside an edge by more than PlaneEps", V(1 + 2e-8, 0, 1), V(1 + 2e-8, 0, -1), false},
      {"misses the quad", V(3, 0, 1), V(3, 0, -1), false},
  };
  cPlaneMan pm;
  pm.AddPlane(0, Floor());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TDefInfo def = Particle(0, 1);
    const TDefInfo def0 = def;
    TMoveInfo m = Stepped(c.from, c.to, V(0, 0, -1));
    const TMoveInfo m0 = m;
    pm.CheckCollision(def, m);
    if (c.collides) {
      EXPECT_NEAR(m.CurPos.Z, PlaneEps, 1e-15);
      EXPECT_TRUE(Same(m.Speed, {}));
      EXPECT_TRUE(Same(m.Dir, {}));
      EXPECT_EQ(def.Color.G, 1.0f);
    } else {
      EXPECT_TRUE(Same(m.CurPos, m0.CurPos));
      EXPECT_TRUE(Same(m.Speed, m0.Speed));
      EXPECT_EQ(def.Color.R, def0.Color.R);
      EXPECT_EQ(def.Color.G, def0.Color.G);
    }
  }
}

TEST(Planes, CrossingTestReportsSideAndDistance) {
  double t;
  TVertex hit;
  bool front = true;
  EXPECT_TRUE(IntersectPlane4(Floor(), V(0, 0, 0.5), V(0, 0, 1), -1, t, hit, front));
  EXPECT_FALSE(front);
  EXPECT_DOUBLE_EQ(t, -0.5);
  EXPECT_TRUE(IntersectPlane4(Floor(), V(0, 0, -0.25), V(0, 0, -1), -1, t, hit, front));
  EXPECT_TRUE(front);
  EXPECT_DOUBLE_EQ(t, -0.25);
  EXPECT_NEAR(hit.Z, 1e-8, 1e-16);  // pulled back toward where the particle came from
}

TEST(Planes, EmptyManagerLeavesParticlesAlone) {
  cPlaneMan pm;
  TDefInfo def = Particle(1, 1);
  TMoveInfo m = Stepped(V(0, 0, 1), V(0, 0, -1), V(0, 0, -2));
  pm.CheckCollision(def, m);
  EXPECT_TRUE(Same(m.CurPos, V(0, 0, -1)));
  EXPECT_TRUE(Same(m.Speed, V(0, 0, -2)));
  EXPECT_EQ(def.Color.R, 1.0f);
}

TEST(Planes, MirrorBounceLeavesAtTheSameSpeedWithTheRemainder) {
  cPlaneMan pm;
  pm.AddPlane(0, Floor());
  TDefInfo def = Particle(1, 1);
  TMoveInfo m = Stepped(V(0, 0, 1), V(0, 0, -1), V(0, 0, -2));
  pm.CheckCollision(def, m);
  EXPECT_NEAR(m.Speed.Z, 2, 1e-15);
  EXPECT_EQ(m.Speed.X, 0);
  EXPECT_TRUE(Same(m.Dir, V(0, 0, 1)));
  EXPECT_TRUE(Same(m.BakSpd, m.Speed));
  EXPECT_NEAR(m.Stp, 1, 1e-12);
  EXPECT_NEAR(m.CurPos.Z, 1, 1e-7);  // 1 beyond the floor, folded back up
  EXPECT_EQ(def.Color.R, 1.0f);      // a bounce keeps the colour
}

TEST(Planes, HalfGripSlidesAlongTheSurface) {
  cPlaneMan pm;
  pm.AddPlane(0, Floor());
  TDefInfo def = Particle(0.5, 0.5);
  TMoveInfo m = Stepped(V(-0.5, 0, 0.5), V(0.5, 0, -0.5), V(1, 0, -1));
  pm.CheckCollision(def, m);
  EXPECT_NEAR(m.Dir.X, 1, 1e-12);
  EXPECT_NEAR(m.Dir.Z, 0, 1e-12);
  EXPECT_NEAR(VecLength(m.Speed), std::sqrt(2.0) * 0.5, 1e-12);
  EXPECT_NEAR(m.CurPos.Z, 0, 1e-7);
}

TEST(Planes, HeadOnWithHalfGripStopsDead) {
  cPlaneMan pm;
  pm.AddPlane(0, Floor());
  TDefInfo def = Particle(1, 0.5);
  TMoveInfo m = Stepped(V(0, 0, 1), V(0, 0, -1), V(0, 0, -2));
  pm.CheckCollision(def, m);
  EXPECT_TRUE(Same(m.Speed, {}));
  EXPECT_TRUE(Same(m.Dir, {}));
  EXPECT_NEAR(m.CurPos.Z, 1e-8, 1e-15);
}

TEST(Planes, StopSpeedAndBounceFactorDecideBetweenRestAndBounce) {
  struct Case {
    double speed, bounce;
    bool bounces;
  } cases[] = {
      {StopSpeed, 0.5, false},
      {0.0750001, 0.5, true},
      {5, 1e-8, false},
      {5, 2e-8, true},
  };
  cPlaneMan pm;
  pm.AddPlane(0, Floor());
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "speed " << c.speed << " bounce " << c.bounce);
    TDefInfo def = Particle(c.bounce, 1);
    TMoveInfo m = Stepped(V(0, 0, 0.5), V(0, 0, -0.5), V(0, 0, -c.speed));
    pm.CheckCollision(def, m);
    if (c.bounces) {
      EXPECT_NEAR(m.Speed.Z, c.speed * c.bounce, 1e-15);
      EXPECT_EQ(def.Color.G, 0.0f);
    } else {
      EXPECT_TRUE(Same(m.Speed, {}));
      EXPECT_EQ(def.Color.G, 1.0f);
    }
  }
}

TEST(Planes, RestingRecoloursAndFadesOverTheLastFiftyTicks) {
  cPlaneMan pm;
  pm.AddPlane(0, Floor());
  struct Case {
    uint16_t life;
    float alpha;
  } cases[] = {{25, 0.5f}, {0, 0.0f}, {49, 0.98f}, {50, 1.0f}, {400, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.life);
    TDefInfo def = Particle(0.5, 1);
    TMoveInfo m = Stepped(V(0, 0, 0.01), V(0, 0, -0.01), V(0, 0, -0.01), c.life);
    pm.CheckCollision(def, m);
    EXPECT_EQ(def.Color.R, 0.5f);
    EXPECT_EQ(def.Color.G, 1.0f);
    EXPECT_EQ(def.Color.B, 1.0f);
    EXPECT_FLOAT_EQ(def.Color.A, c.alpha);
  }
}

// Thrown into the corner between the floor and a wall, the particle leaves both within one
// step: the wall is crossed first, the rest of the step then meets the floor.
TEST(Planes, CornerBouncesOffBothFacesInOneStep) {
  cPlaneMan pm;
  pm.AddPlane(5, Floor(2));
  pm.AddPlane(2, Wall());
  TDefInfo def = Particle(1, 1);
  const TVertex v = V(0.2, 0, -0.15);
  TMoveInfo m = Stepped(V(0.9, 0, 0.1), V(1.1, 0, -0.05), v);
  pm.CheckCollision(def, m);
  // Both components reflected, the end point mirrored in both faces.
  EXPECT_NEAR(m.Speed.X, -0.2, 1e-12);
  EXPECT_NEAR(m.Speed.Z, 0.15, 1e-12);
  EXPECT_NEAR(m.CurPos.X, 0.9, 1e-7);
  EXPECT_NEAR(m.CurPos.Z, 0.05, 1e-7);
}

// A resting particle pulled into the surface again each tick stays on it.
TEST(Planes, RestingParticleDoesNotSinkThrough) {
  cPlaneMan pm;
  pm.AddPlane(0, Floor());
  TDefInfo def = Particle(0.5, 1);
  TMoveInfo m = Stepped(V(0, 0, 0.05), V(0, 0, -0.01), V(0, 0, -0.05));
  for (int i = 0; i < 100; ++i) {
    pm.CheckCollision(def, m);
    ASSERT_GT(m.CurPos.Z, 0);
    m = Stepped(m.CurPos, VecAdd(m.CurPos, V(0, 0, -0.02)), V(0, 0, -0.012));
  }
}

// Steps of every length and direction, ending on, just short of, just past and far from a
// tilted and an axis-aligned quad, including T exactly at PlaneEps, at 0 and at -Stp: Check
// gets each quad and step.
template <class F>
void ForEachCrossingCase(F Check) {
  TPlane4 flat = Floor();
  TPlane4 tilted = flat;
  const double s = std::sqrt(0.5);
  tilted.Normal = V(0, -s, s);
  tilted.Point = V(0, 0, 0);
  tilted.Points = {V(-1, -s, -s), V(-1, s, s), V(1, s, s), V(1, -s, -s)};
  tilted.Sides = {V(1, 0, 0), V(0, -s, -s), V(-1, 0, 0), V(0, s, s)};
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> u(-1, 1);
  for (const TPlane4& q : {flat, tilted})
    for (int k = 0; k < 200000; ++k) {
      TVertex dir = VecNormalize(V(u(rng), u(rng), u(rng)));
      if (k % 5 == 0) dir = VecScale(q.Normal, -1);
      const double stp = std::pow(10.0, 8 * u(rng) - 2) * (k % 11 == 0 ? 0 : 1);
      // Where along the step the plane lies: at the end, within the tolerances, at the start.
      const double ts[] = {0, PlaneEps, -PlaneEps, 2 * PlaneEps, -stp, -stp * (1 + 1e-15),
                           -stp * (1 - 1e-15), u(rng) * stp, 1e-7 * u(rng)};
      const double t = ts[k % 9];
      const TVertex across = VecCross(q.Normal, V(1, 0, 0));  // the second in-plane axis
      const TVertex hitOnPlane = VecAdd(q.Point, VecAdd(V(u(rng) * 1.2, 0, 0), VecScale(across, u(rng) * 1.2)));
      const TVertex pos = VecSub(hitOnPlane, VecScale(dir, t));
      Check(q, pos, dir, stp);
    }
}

// The screen in front of the exact test may only drop quads that could not count.
TEST(MayCross, NeverDropsACountedCrossing) {
  int counted = 0, screened = 0;
  ForEachCrossingCase([&](const TPlane4& q, TVertex pos, TVertex dir, double stp) {
    double tOut;
    TVertex hit;
    bool front = false;
    const bool cross = IntersectPlane4(q, pos, dir, -stp, tOut, hit, front) && front;
    counted += cross;
    const bool kept = MayCross(q, pos.X, pos.Y, pos.Z, dir.X, dir.Y, dir.Z, stp);
    screened += !kept;
    if (cross) {
      ASSERT_TRUE(kept) << "T " << tOut << " Stp " << stp;
    }
  });
  EXPECT_GT(counted, 10000);   // the cases do reach the boundaries
  EXPECT_GT(screened, 100000);  // and the screen does drop most of the others
}

// Leaving an axis quad out for a whole run of steps never drops a step the screen keeps, nor
// a crossing that counts: each case's step alone, and within runs that reach beyond it on
// either side, in position and in length.
TEST(NoneMayCount, NeverDropsACountedCrossing) {
  int counted = 0, left = 0;
  ForEachCrossingCase([&](const TPlane4& q, TVertex pos, TVertex dir, double stp) {
    const int axis = NormalAxis(q);
    if (axis < 0) return;
    const double n[] = {q.Normal.X, q.Normal.Y, q.Normal.Z}, at[] = {q.Point.X, q.Point.Y, q.Point.Z};
    const double p = axis == 0 ? pos.X : axis == 1 ? pos.Y : pos.Z;
    const double d = axis == 0 ? dir.X : axis == 1 ? dir.Y : dir.Z;
    const bool screened = MayCount(n[axis] * d, n[axis] * (at[axis] - p), stp);
    double tOut;
    TVertex hit;
    bool front = false;
    const bool cross = IntersectPlane4(q, pos, dir, -stp, tOut, hit, front) && front;
    counted += cross;
    const TStepExtent runs[] = {{p, p, stp, stp}, {p - 1, p, stp / 2, stp}, {p, p + 1, stp, 2 * stp},
                                {p - 1e-9, p + 1e-9, stp * (1 - 1e-9), stp * (1 + 1e-9)}};
    for (const TStepExtent& run : runs) {
      const bool out = NoneMayCount(n[axis], at[axis], run);
      left += out;
      ASSERT_FALSE(out && screened) << "Stp " << stp << " run " << run.Lo << ".." << run.Hi;
      if (cross) {
        ASSERT_FALSE(out) << "T " << tOut << " Stp " << stp << " run " << run.Lo << ".." << run.Hi;
      }
    }
  });
  EXPECT_GT(counted, 5000);  // the cases do reach the boundaries
  EXPECT_GT(left, 100000);  // and whole runs are left out
}

TEST(ExtentKeys, LowestAndHighestOrNotFinite) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  const double tiny = std::numeric_limits<double>::denorm_min();
  struct TCase {
    std::vector<double> V;
    bool Finite;
    double Lo, Hi;
  };
  const TCase cases[] = {
      {{3.5}, true, 3.5, 3.5},
      {{-1, -3, -2}, true, -3, -1},
      {{2, -0.5, 7, -9, 0}, true, -9, 7},
      {{-tiny, tiny, -0.0}, true, -tiny, tiny},
      {{1, std::nextafter(1.0, 2.0), std::nextafter(1.0, 0.0)}, true, std::nextafter(1.0, 0.0),
       std::nextafter(1.0, 2.0)},
      {{-std::numeric_limits<double>::max(), 0, std::numeric_limits<double>::max()}, true,
       -std::numeric_limits<double>::max(), std::numeric_limits<double>::max()},
      {{1, inf, 2}, false, 0, 0},
      {{1, 2, -inf}, false, 0, 0},
      {{nan, 1}, false, 0, 0},
      {{-1, -nan, 1}, false, 0, 0},  // a NaN with its sign bit set orders below -inf
      {{inf}, false, 0, 0},
      {{-inf, -inf}, false, 0, 0},
  };
  for (const TCase& c : cases) {
    // Every length around the vector width, with the extremes anywhere in the run.
    for (size_t n = 1; n <= 19; ++n) {
      std::vector<double> v;
      for (size_t k = 0; k < n + c.V.size(); ++k) v.push_back(c.V[(k * 7) % c.V.size()]);
      double lo = 0, hi = 0;
      ASSERT_EQ(ExtentOf(v.data(), v.size()).Get(lo, hi), c.Finite) << c.V[0] << " n " << n;
      // Gathered in two parts and merged, as the stepping loop gathers a block's runs.
      TExtentKeys first, second;
      for (size_t k = 0; k < v.size(); ++k) (k < n / 2 ? first : second).Add(v[k]);
      first.Add(second);
      double mergedLo = 0, mergedHi = 0;
      ASSERT_EQ(first.Get(mergedLo, mergedHi), c.Finite) << c.V[0] << " n " << n;
      if (!c.Finite) continue;
      EXPECT_EQ(lo, c.Lo) << c.V[0] << " n " << n;
      EXPECT_EQ(hi, c.Hi) << c.V[0] << " n " << n;
      EXPECT_EQ(mergedLo, c.Lo) << c.V[0] << " n " << n;
      EXPECT_EQ(mergedHi, c.Hi) << c.V[0] << " n " << n;
    }
  }
}

// The branch-free test of a lone candidate quad gives FirstCrossing's verdict, T and crossing
// point, bit for bit.
TEST(CountsAlone, AgreesWithFirstCrossing) {
  int counted = 0;
  ForEachCrossingCase([&](const TPlane4& q, TVertex pos, TVertex dir, double stp) {
    cPlaneMan pm;
    pm.AddPlane(3, q);
    double wantT, gotT;
    TVertex wantHit, gotHit;
    const bool want = pm.FirstCrossing(pos, dir, stp, 1u << 3, wantT, wantHit) == 3;
    const bool got = CountsAlone(q, pos, dir, stp, gotT, gotHit);
    counted += want;
    ASSERT_EQ(got, want) << "Stp " << stp;
    if (want) {
      ASSERT_EQ(std::bit_cast<uint64_t>(gotT), std::bit_cast<uint64_t>(wantT));
      for (auto [g, w] : {std::pair{gotHit.X, wantHit.X}, {gotHit.Y, wantHit.Y}, {gotHit.Z, wantHit.Z}})
        ASSERT_EQ(std::bit_cast<uint64_t>(g), std::bit_cast<uint64_t>(w));
    }
  });
  EXPECT_GT(counted, 10000);
}
