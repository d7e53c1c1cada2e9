// Shared value records and vector math used by every simulated thing.
// Coordinates: X and Y horizontal, Z up. Headings in degrees from +Y toward +X.
#pragma once

#include <cmath>
#include <cstdint>

struct TVertex {
  double X = 0, Y = 0, Z = 0;
};

// A colour in the order OpenGL takes it.
struct TGlColor {
  float R = 0, G = 0, B = 0, A = 0;
};

// What a particle is: copied from the effect at birth, recoloured when it comes to rest.
struct TDefInfo {
  double Size = 0;
  double BounceFactor = 0;  // share of the speed kept after a bounce; <= 1e-8 means stop at contact
  double GripFactor = 0;    // 1 mirrors, 0.5 removes the normal component
  TGlColor Color;
};

// Motion state of one particle, advanced once per simulation tick.
struct TMoveInfo {
  uint16_t Life = 0;  // ticks left; 0 = dead, neither moved nor drawn
  TVertex Speed;      // velocity after this tick's update
  TVertex Dir;        // unit direction of the last displacement (zero at rest)
  double Stp = 0;     // length of the last displacement (after a bounce: the part beyond it)
  TVertex Accel;      // own constant acceleration
  TVertex CurPos;
  TVertex BakSpd;     // the velocity that produced the last displacement
};

constexpr double DegFactor = 0.0174532925199433;  // radians per degree, these digits exactly
constexpr double NormEps = 1e-13;                  // shorter vectors normalise to zero

inline TVertex MakeVertex(double X, double Y, double Z) { return {X, Y, Z}; }
inline double VecLength(TVertex A) { return std::sqrt(A.X * A.X + A.Y * A.Y + A.Z * A.Z); }
// A scaled to unit length, given its length L = VecLength(A); zero unless L >= NormEps, so a
// length that is not a number (a vector with a NaN) gives zero too.
inline TVertex VecNormalizeBy(TVertex A, double L) {
  if (!(L >= NormEps)) return {};
  return {A.X / L, A.Y / L, A.Z / L};
}
inline TVertex VecNormalize(TVertex A) { return VecNormalizeBy(A, VecLength(A)); }
inline double VecDot(TVertex A, TVertex B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z; }
inline TVertex VecSub(TVertex A, TVertex B) { return {A.X - B.X, A.Y - B.Y, A.Z - B.Z}; }
inline TVertex VecAdd(TVertex A, TVertex B) { return {A.X + B.X, A.Y + B.Y, A.Z + B.Z}; }
inline TVertex VecCross(TVertex A, TVertex B) {
  return {A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X};
}
inline TVertex VecScale(TVertex A, double S) { return {A.X * S, A.Y * S, A.Z * S}; }
inline TVertex VecNegate(TVertex A) { return {-A.X, -A.Y, -A.Z}; }

double Dist2D(double X1, double Y1, double X2, double Y2);
double Dist3D(double X1, double Y1, double Z1, double X2, double Y2, double Z2);
// Heading in degrees, 0 <= h < 360, of the direction from the first point to the second.
double Heading(double X1, double Y1, double X2, double Y2);
// Heading and pitch (degrees, pitch in (-90, 90); 0 when the points are vertically aligned).
void HeadingPitch(double& H, double& P, double X1, double Y1, double Z1, double X2, double Y2,
                  double Z2);

// The program's single pseudo-random generator. Not thread-safe: only particle emission
// (one tick at a time) draws from it.
void RandomSeed(uint64_t Seed);
void RandomSeedFromClock();
double RandomUniform();  // uniform in [0, 1)
double RandomRange(double Lo, double Hi);
TVertex RandomUnitVector();
// RandomRange and RandomUnitVector made of values of RandomUniform drawn before, with the
// same arithmetic: what lets a caller draw in order on one thread and compute on several.
double RangeAt(double U, double Lo, double Hi);
TVertex UnitVectorAt(double U1, double U2);
