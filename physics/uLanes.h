// Arithmetic written once for one particle (double) and for several side by side (TWide).
//
// The integrator's stages depend on each other, so one vector of particles at a time keeps the
// processor waiting on each result in turn; TWide holds WideChains vectors, and each of its
// operations is applied to all of them before the next, so that the chains overlap. Every
// lane performs the same operations in the same order as the double overloads, so either
// type gives the same bits.
//
// TWide is 8 doubles wide per vector: use it only in code built for AVX-512 (where one vector
// is one register); elsewhere the compiler splits it and spills.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#define SF_LANES_INLINE inline __attribute__((always_inline))

constexpr int WideChains = 3;  // measured best: 2 overlap too little, 4 run out of registers
constexpr int WideLanes = 8;
constexpr size_t WideCount = WideChains * WideLanes;  // particles in one TWide

using TLaneVec = double __attribute__((vector_size(64)));
using TLaneBits = int64_t __attribute__((vector_size(64)));
// A TLaneVec at any address a double may have.
using TLaneVecAt = double __attribute__((vector_size(64), aligned(8), may_alias));

struct TWide {
  TLaneVec V[WideChains];
};

#define SF_WIDE_OP(Op)                                                               \
  SF_LANES_INLINE TWide operator Op(TWide A, TWide B) {                              \
    for (int i = 0; i < WideChains; ++i) A.V[i] = A.V[i] Op B.V[i];                  \
    return A;                                                                        \
  }                                                                                  \
  SF_LANES_INLINE TWide operator Op(TWide A, double B) {                             \
    for (int i = 0; i < WideChains; ++i) A.V[i] = A.V[i] Op B;                       \
    return A;                                                                        \
  }                                                                                  \
  SF_LANES_INLINE TWide operator Op(double A, TWide B) {                             \
    for (int i = 0; i < WideChains; ++i) B.V[i] = A Op B.V[i];                       \
    return B;                                                                        \
  }
SF_WIDE_OP(+)
SF_WIDE_OP(-)
SF_WIDE_OP(*)
SF_WIDE_OP(/)
#undef SF_WIDE_OP

SF_LANES_INLINE double LaneAbs(double X) { return std::fabs(X); }
SF_LANES_INLINE TWide LaneAbs(TWide X) {
  for (int i = 0; i < WideChains; ++i) X.V[i] = (TLaneVec)((TLaneBits)X.V[i] & INT64_MAX);
  return X;
}

SF_LANES_INLINE double LaneSqrt(double X) { return std::sqrt(X); }
SF_LANES_INLINE TWide LaneSqrt(TWide X) {
  for (int i = 0; i < WideChains; ++i)
    for (int j = 0; j < WideLanes; ++j) X.V[i][j] = std::sqrt(X.V[i][j]);
  return X;
}

// U, or +0 where Len < Min.
SF_LANES_INLINE double ZeroBelow(double Len, double Min, double U) { return Len < Min ? 0.0 : U; }
SF_LANES_INLINE TWide ZeroBelow(TWide Len, double Min, TWide U) {
  for (int i = 0; i < WideChains; ++i) U.V[i] = (TLaneVec)((TLaneBits)U.V[i] & ~(Len.V[i] < Min));
  return U;
}

// Per lane, whether a TWide's result is kept: all bits set or none.
struct TWideKeep {
  TLaneBits V[WideChains];
};
// New where Keep is set, else Old.
SF_LANES_INLINE TWide Pick(TWideKeep Keep, TWide New, TWide Old) {
  for (int i = 0; i < WideChains; ++i)
    New.V[i] = (TLaneVec)(((TLaneBits)New.V[i] & Keep.V[i]) | ((TLaneBits)Old.V[i] & ~Keep.V[i]));
  return New;
}
// Lane j kept where Keep[j] (WideCount of them).
SF_LANES_INLINE TWideKeep KeepWhere(const bool* Keep) {
  int64_t bits[WideCount];
  for (size_t j = 0; j < WideCount; ++j) bits[j] = -int64_t{Keep[j]};
  TWideKeep k;
  for (int i = 0; i < WideChains; ++i)
    for (int j = 0; j < WideLanes; ++j) k.V[i][j] = bits[i * WideLanes + j];
  return k;
}

SF_LANES_INLINE TWide LoadWide(const double* At) {
  TWide x;
  for (int i = 0; i < WideChains; ++i) x.V[i] = *reinterpret_cast<const TLaneVecAt*>(At + i * WideLanes);
  return x;
}
SF_LANES_INLINE void StoreWide(double* At, TWide X) {
  for (int i = 0; i < WideChains; ++i) *reinterpret_cast<TLaneVecAt*>(At + i * WideLanes) = X.V[i];
}

// Three components of one particle or of several.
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
