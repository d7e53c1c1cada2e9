// Arithmetic written once for one particle (double) and for several side by side (TWideOf).
//
// The integrator's stages depend on each other, so one vector of particles at a time keeps the
// processor waiting on each result in turn; a TWideOf holds Chains vectors, and each of its
// operations is applied to all of them before the next, so that the chains overlap. Every
// lane performs the same operations in the same order as the double overloads, so either
// type gives the same bits.
//
// Use a TWideOf only in code built for an instruction set whose vectors hold Lanes doubles
// (one vector is then one register); elsewhere the compiler splits it and spills.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#define SF_LANES_INLINE inline __attribute__((always_inline))

// The vector types of Bytes bytes: doubles, their bits, and doubles at any address a double
// may have. Spelt out per width: a vector size that depends on a template parameter is not
// taken for a vector.
template <int Bytes>
struct TLaneVecs;
#define SF_LANE_VECS(Bytes)                                                         \
  template <>                                                                       \
  struct TLaneVecs<Bytes> {                                                         \
    using Vec = double __attribute__((vector_size(Bytes)));                         \
    using Bits = int64_t __attribute__((vector_size(Bytes)));                       \
    using VecAt = double __attribute__((vector_size(Bytes), aligned(8), may_alias)); \
  };
SF_LANE_VECS(16)
SF_LANE_VECS(32)
SF_LANE_VECS(64)
#undef SF_LANE_VECS

template <int Lanes, int Chains>
struct TWideOf {
  static constexpr int LaneCount = Lanes;
  static constexpr int ChainCount = Chains;
  static constexpr size_t Count = size_t{Lanes} * Chains;  // particles in one TWideOf
  using Vec = typename TLaneVecs<8 * Lanes>::Vec;
  using Bits = typename TLaneVecs<8 * Lanes>::Bits;
  using VecAt = typename TLaneVecs<8 * Lanes>::VecAt;
  Vec V[Chains];
};

// AVX-512: 8 lanes, 3 chains (measured best: 2 overlap too little, 4 run out of registers).
using TWide = TWideOf<8, 3>;

#define SF_WIDE_OP(Op)                                                               \
  template <int L, int C>                                                            \
  SF_LANES_INLINE TWideOf<L, C> operator Op(TWideOf<L, C> A, TWideOf<L, C> B) {      \
    for (int i = 0; i < C; ++i) A.V[i] = A.V[i] Op B.V[i];                           \
    return A;                                                                        \
  }                                                                                  \
  template <int L, int C>                                                            \
  SF_LANES_INLINE TWideOf<L, C> operator Op(TWideOf<L, C> A, double B) {             \
    for (int i = 0; i < C; ++i) A.V[i] = A.V[i] Op B;                                \
    return A;                                                                        \
  }                                                                                  \
  template <int L, int C>                                                            \
  SF_LANES_INLINE TWideOf<L, C> operator Op(double A, TWideOf<L, C> B) {             \
    for (int i = 0; i < C; ++i) B.V[i] = A Op B.V[i];                                \
    return B;                                                                        \
  }
SF_WIDE_OP(+)
SF_WIDE_OP(-)
SF_WIDE_OP(*)
SF_WIDE_OP(/)
#undef SF_WIDE_OP

SF_LANES_INLINE double LaneAbs(double X) { return std::fabs(X); }
template <int L, int C>
SF_LANES_INLINE TWideOf<L, C> LaneAbs(TWideOf<L, C> X) {
  using W = TWideOf<L, C>;
  for (int i = 0; i < C; ++i) X.V[i] = (typename W::Vec)((typename W::Bits)X.V[i] & INT64_MAX);
  return X;
}

SF_LANES_INLINE double LaneSqrt(double X) { return std::sqrt(X); }
template <int L, int C>
SF_LANES_INLINE TWideOf<L, C> LaneSqrt(TWideOf<L, C> X) {
  for (int i = 0; i < C; ++i)
    for (int j = 0; j < L; ++j) X.V[i][j] = std::sqrt(X.V[i][j]);
  return X;
}

// U where Len >= Min, else +0: below Min, and where Len is not a number (as VecNormalizeBy).
SF_LANES_INLINE double ZeroBelow(double Len, double Min, double U) { return Len >= Min ? U : 0.0; }
template <int L, int C>
SF_LANES_INLINE TWideOf<L, C> ZeroBelow(TWideOf<L, C> Len, double Min, TWideOf<L, C> U) {
  using W = TWideOf<L, C>;
  for (int i = 0; i < C; ++i) U.V[i] = (typename W::Vec)((typename W::Bits)U.V[i] & (Len.V[i] >= Min));
  return U;
}

// Per lane, whether a TWideOf's result is kept: all bits set or none.
template <class W>
struct TWideKeep {
  typename W::Bits V[W::ChainCount];
};
// New where Keep is set, else Old.
template <int L, int C>
SF_LANES_INLINE TWideOf<L, C> Pick(TWideKeep<TWideOf<L, C>> Keep, TWideOf<L, C> New, TWideOf<L, C> Old) {
  using W = TWideOf<L, C>;
  for (int i = 0; i < C; ++i)
    New.V[i] = (typename W::Vec)(((typename W::Bits)New.V[i] & Keep.V[i]) |
                                 ((typename W::Bits)Old.V[i] & ~Keep.V[i]));
  return New;
}
// Lane j kept where Keep[j] (W::Count of them).
template <class W>
SF_LANES_INLINE TWideKeep<W> KeepWhere(const bool* Keep) {
  int64_t bits[W::Count];
  for (size_t j = 0; j < W::Count; ++j) bits[j] = -int64_t{Keep[j]};
  TWideKeep<W> k;
  for (int i = 0; i < W::ChainCount; ++i)
    for (int j = 0; j < W::LaneCount; ++j) k.V[i][j] = bits[i * W::LaneCount + j];
  return k;
}

template <class W>
SF_LANES_INLINE W LoadWide(const double* At) {
  W x;
  for (int i = 0; i < W::ChainCount; ++i)
    x.V[i] = *reinterpret_cast<const typename W::VecAt*>(At + i * W::LaneCount);
  return x;
}
template <class W>
SF_LANES_INLINE void StoreWide(double* At, W X) {
  for (int i = 0; i < W::ChainCount; ++i)
    *reinterpret_cast<typename W::VecAt*>(At + i * W::LaneCount) = X.V[i];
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
