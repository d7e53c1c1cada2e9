// The few operations the integrator's one-particle statement and its run form share, written
// once so that both perform the same operations in the same order and give the same bits.
// Each is branch-free, so that a loop over a run of particles still vectorises.
#pragma once

#include <cmath>

#define SF_LANES_INLINE inline __attribute__((always_inline))

SF_LANES_INLINE double LaneAbs(double X) { return std::fabs(X); }

SF_LANES_INLINE double LaneSqrt(double X) { return std::sqrt(X); }

// U where Len >= Min, else +0: below Min, and where Len is not a number (as VecNormalizeBy).
SF_LANES_INLINE double ZeroBelow(double Len, double Min, double U) { return Len >= Min ? U : 0.0; }

// Three components of one particle.
template <class T>
struct TLanes3 {
  T X, Y, Z;
};
template <class T>
SF_LANES_INLINE TLanes3<T> operator+(TLanes3<T> A, TLanes3<T> B) {
  return {A.X + B.X, A.Y + B.Y, A.Z + B.Z};
}
template <class T>
SF_LANES_INLINE TLanes3<T> operator*(TLanes3<T> A, double S) {
  return {A.X * S, A.Y * S, A.Z * S};
}
