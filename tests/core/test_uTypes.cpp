/*
 * Checks core/uTypes.h helpers against worked values: normalizing, which gives a zero vector for
 * tiny or NaN lengths, cross products with a result stored back into an operand, compass headings
 * and pitch in degrees, and the seeded random generator. RandomSeed sets the generator's shared
 * state, so each random test seeds it before the draws it checks.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/uTypes.h"

TEST(Vectors, NormalizeCutsOffBelowNormEps) {
  EXPECT_EQ(VecLength(VecNormalize({0, 0, 0})), 0);
  // Length 0.9e-13 gives the zero vector while 1e-13 still gives a unit one, so the cut-off lies
  // between these two.
  EXPECT_EQ(VecLength(VecNormalize({0.9e-13, 0, 0})), 0);
  EXPECT_DOUBLE_EQ(VecNormalize({1e-13, 0, 0}).X, 1);
  EXPECT_DOUBLE_EQ(VecLength(VecNormalize({3, -4, 12})), 1);
}

// A length that is not a number is not long enough either: the direction is zero, not NaN.
TEST(Vectors, NormalizeOfANaNIsZero) {
  const double nan = std::nan("");
  for (TVertex v : {TVertex{nan, 0, 0}, TVertex{0, nan, 1}, TVertex{1, 2, -nan}}) {
    const TVertex n = VecNormalize(v);
    EXPECT_TRUE(n.X == 0 && n.Y == 0 && n.Z == 0) << n.X << " " << n.Y << " " << n.Z;
  }
  const TVertex byNan = VecNormalizeBy({3, 4, 0}, nan);
  EXPECT_TRUE(byNan.X == 0 && byNan.Y == 0 && byNan.Z == 0);
}

TEST(Vectors, CrossAndAliasing) {
  const TVertex z = VecCross({1, 0, 0}, {0, 1, 0});
  EXPECT_EQ(z.X, 0);
  EXPECT_EQ(z.Y, 0);
  EXPECT_EQ(z.Z, 1);
  const TVertex a{1, 2, 3};
  const TVertex aa = VecCross(a, a);
  EXPECT_EQ(aa.X, 0);
  EXPECT_EQ(aa.Y, 0);
  EXPECT_EQ(aa.Z, 0);
  TVertex v{1, 2, 3};
  v = VecAdd(v, VecScale(v, 2));  // result stored into an operand
  EXPECT_EQ(v.X, 3);
  EXPECT_EQ(v.Z, 9);
}

// Headings are degrees clockwise from +Y: (1, 0) gives 90 and (-1, 0) gives 270; from (5, 5) to
// (6, 4) the step is +1 in X and -1 in Y, so 135. Equal points give 0.
TEST(Heading, Table) {
  struct Case {
    double x1, y1, x2, y2, h;
  } cases[] = {
      {0, 0, 0, 0, 0},   {0, 0, 0, 1, 0},    {0, 0, 0, -1, 180}, {0, 0, -1, 0, 270},
      {0, 0, 1, 0, 90},  {0, 0, 1, 1, 45},   {0, 0, -1, -1, 225}, {5, 5, 6, 4, 135},
  };
  for (const Case& c : cases) EXPECT_NEAR(Heading(c.x1, c.y1, c.x2, c.y2), c.h, 1e-9) << c.x2 << "," << c.y2;
  // A target a hair west of north wraps to just under 360, never to 360 itself.
  const double justWest = Heading(0, 0, -1e-12, 1);
  EXPECT_LT(justWest, 360);
  EXPECT_GT(justWest, 359.99);
}

TEST(Heading, PitchOfVerticalLineIsZero) {
  double h = -1, p = -1;
  HeadingPitch(h, p, 3, 4, 0, 3, 4, 100);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(p, 0);
  // From the origin to (0, 10, 10) the rise equals the run, so the pitch is 45.
  HeadingPitch(h, p, 0, 0, 0, 0, 10, 10);
  EXPECT_NEAR(p, 45, 1e-9);
}

TEST(Random, RangesAndUnitVectors) {
  RandomSeed(42);
  for (int i = 0; i < 1000; ++i) {
    const double r = RandomRange(5, 2);  // Lo > Hi is allowed: values in (2, 5]
    EXPECT_GT(r, 2);
    EXPECT_LE(r, 5);
    EXPECT_NEAR(VecLength(RandomUnitVector()), 1, 1e-12);
  }
  EXPECT_EQ(RandomRange(7, 7), 7);
}

TEST(Random, SeedRepeatsTheSequence) {
  RandomSeed(7);
  const double a = RandomUniform();
  RandomSeed(7);
  EXPECT_EQ(RandomUniform(), a);
}
