#include "physics/uStepKernels.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "core/uTicks.h"
#include "physics/uLanes.h"

namespace {
// Forced inline: the stepping loop vectorises only when nothing in it is a call.
#define SF_INLINE inline __attribute__((always_inline))

// The six stages' weights sum to 10 of these; a step covers StepFactor of them.
constexpr double StageWeight = 0.1666666666667;
constexpr double StepFactor = 10;

// The step a particle moving at velocity V makes over the tick Dt: displacement D, its length
// Stp and unit direction Dir (VecNormalize, with the division done first and its result
// dropped below the cut-off, so that no branch is left and a loop over it vectorises). For one
// particle or, with T = a TWideOf, for several side by side.
template <class T>
struct TStepShapeOf {
  TLanes3<T> D, Dir;
  T Stp;
};
template <class T>
SF_INLINE TStepShapeOf<T> StepShapeOf(TLanes3<T> V, double Dt) {
  TStepShapeOf<T> s;
  s.D = V * Dt * StepFactor * StageWeight;
  s.Stp = LaneSqrt(s.D.X * s.D.X + s.D.Y * s.D.Y + s.D.Z * s.D.Z);
  s.Dir = {ZeroBelow(s.Stp, NormEps, s.D.X / s.Stp), ZeroBelow(s.Stp, NormEps, s.D.Y / s.Stp),
           ZeroBelow(s.Stp, NormEps, s.D.Z / s.Stp)};
  return s;
}

// One stage's increment: own acceleration, pull and drag at velocity W, over the tick Dt.
template <class T, class A>
SF_INLINE TLanes3<T> Increment(TLanes3<A> Own, TLanes3<T> W, double Dt) {
  const T q = (LaneAbs(W.X) + LaneAbs(W.Y) + LaneAbs(W.Z)) * DragFactor / DragDivisor;
  return TLanes3<T>{Own.X - W.X * q, Own.Y - W.Y * q, Own.Z - BasePull - W.Z * q} * Dt;
}

// What one tick makes of a particle's motion: its new speed, and the step (D, Dir, Stp) that
// moves it.
template <class T>
struct TStepOf {
  TLanes3<T> Speed, D, Dir;
  T Stp;
};

// The integrator, for one particle or (T = a TWideOf) several side by side, with the acceleration
// of each (A = T) or one for all (A = double). Shared by MoveParticle and the stepping loops,
// so that all perform the same operations in the same order. Everything here is inline
// (VecLength and VecNormalize written out, with their very arithmetic) so that a loop over it
// vectorises.
template <class T, class A>
SF_INLINE TStepOf<T> Integrate(TLanes3<T> V, TLanes3<A> Accel, double Dt) {
  const TLanes3<T> k1 = Increment(Accel, V, Dt);
  const TLanes3<T> k2 = Increment(Accel, V + k1 * 0.5, Dt);
  const TLanes3<T> k3 = Increment(Accel, V + k2 * 0.5, Dt);
  const TLanes3<T> k4 = Increment(Accel, V + k3 * 0.5, Dt);
  const TLanes3<T> k5 = Increment(Accel, V + k4 * 0.5, Dt);
  const TLanes3<T> k6 = Increment(Accel, V + k5, Dt);
  const TLanes3<T> inner = k2 + k3 + k4 + k5;
  const TLanes3<T> sum = k1 + inner * 2 + k6;
  const TStepShapeOf<T> shape = StepShapeOf(V, Dt);
  return {V + sum * StageWeight, shape.D, shape.Dir, shape.Stp};
}

SF_INLINE TLanes3<double> Lanes(TVertex V) { return {V.X, V.Y, V.Z}; }
SF_INLINE TVertex Vertex(TLanes3<double> V) { return {V.X, V.Y, V.Z}; }

// The screen's Den for a quad: along its axis when its normal is one (NormalAxis), else in full.
SF_INLINE double ScreenDen(const TPlane4& Plane, int Axis, double DirX, double DirY, double DirZ) {
  const TVertex& n = Plane.Normal;
  switch (Axis) {
    case 0: return n.X * DirX;
    case 1: return n.Y * DirY;
    case 2: return n.Z * DirZ;
    default: return DirX * n.X + DirY * n.Y + DirZ * n.Z;
  }
}

// The quads a step in direction Dir moves against: whatever the position, MayCount lets no
// other through (its first test, on Den alone).
uint32_t FacingQuads(const cPlaneMan& Planes, TVertex Dir) {
  uint32_t quads = 0;
  for (int q = 0; q < PlaneCount; ++q) {
    const TPlane4& plane = Planes.Planes[q];
    if (ScreenDen(plane, NormalAxis(plane), Dir.X, Dir.Y, Dir.Z) < -PlaneEps) quads |= 1u << q;
  }
  return quads;
}

// Where the integrator reads and writes a run of particles: the store's arrays from one
// index on, or a block's scratch copy of some of them.
struct TMoveRun {
  double *Sx, *Sy, *Sz;
  const double *Ax, *Ay, *Az;  // unused while the acceleration is shared
  double *Px, *Py, *Pz;
  // The step, for the screen and the collisions: the velocity it started from, its shape.
  double *Bx, *By, *Bz, *DirX, *DirY, *DirZ, *Stp;
};

// The extent of a run's steps: where they end along the three axes, and how long they are.
struct TRunKeys {
  TExtentKeys Pos[3], Stp;
};

// The extent of the first N particles of R, as they are.
SF_INLINE TRunKeys KeysOf(const TMoveRun& R, size_t N) {
  return {{ExtentOf(R.Px, N), ExtentOf(R.Py, N), ExtentOf(R.Pz, N)}, ExtentOf(R.Stp, N)};
}

// A dead or skipped particle keeps every value: selecting the old one keeps loops branch-free.
SF_INLINE void Put(double& To, bool Go, double New) { To = Go ? New : To; }

// A particle's tick begins here: its life counts down if it is alive, and it moves (Moved)
// if it is alive and awake. Returns whether it moves.
SF_INLINE bool Age(uint16_t& Life, uint8_t Dormant, uint8_t& Moved) {
  const bool live = Life > 0;
  Moved = live & !Dormant;
  Life = static_cast<uint16_t>(Life - live);
  return Moved;
}

// Particles integrated stage by stage together: each of the six stages is one plain loop over
// them, which needs few registers and whose divisions are independent, where the whole
// integrator for one vector of particles spills its registers and waits on each stage's
// division in turn. Their increments (9 KB) stay in the first-level cache between stages.
constexpr size_t StageRun = 64;

// Every stage's increment, component by component: each stage stores its own, once, and
// the last adds them up. Stores, not the divider, bound these loops.
struct alignas(64) TStageWork {
  double K[6][3][StageRun];
};

// All bits set where the particle moves, as wide as the values it selects: a select that
// narrows does not vectorise, and one the compiler may turn into a masked store is slow.
template <bool Aging>
SF_INLINE void PutWhere(double& To, int64_t Go, double New) {
  const int64_t keep = std::bit_cast<int64_t>(To) & ~Go;
  To = Aging ? std::bit_cast<double>((std::bit_cast<int64_t>(New) & Go) | keep) : New;
}

// Stage Stage (1 to 6) of Integrate for the first N particles of R (at most the run of Work),
// each operation as Integrate performs it. The last stage also sums the increments and
// leaves the new speed where it moves (Go).
template <int Stage, bool AccelShared, bool Aging, class Work>
SF_INLINE void RunStage(const TMoveRun& R, size_t N, TVertex Shared, double Dt, const int64_t* Go, Work& W) {
  double *sx = R.Sx, *sy = R.Sy, *sz = R.Sz;
  const double *ax = R.Ax, *ay = R.Ay, *az = R.Az;
#pragma GCC ivdep
  for (size_t k = 0; k < N; ++k) {
    const TLanes3<double> v{sx[k], sy[k], sz[k]};
    TLanes3<double> w = v;  // the first stage starts from the velocity, the others from the last increment
    if constexpr (Stage > 1) {
      const TLanes3<double> last{W.K[Stage - 2][0][k], W.K[Stage - 2][1][k], W.K[Stage - 2][2][k]};
      w = Stage == 6 ? v + last : v + last * 0.5;
    }
    const TLanes3<double> accel = AccelShared ? Lanes(Shared) : TLanes3<double>{ax[k], ay[k], az[k]};
    const TLanes3<double> inc = Increment(accel, w, Dt);
    if constexpr (Stage < 6) {
      W.K[Stage - 1][0][k] = inc.X, W.K[Stage - 1][1][k] = inc.Y, W.K[Stage - 1][2][k] = inc.Z;
    } else {
      const auto speed = [&W, k](int C, double V, double Inc) {
        const double inner = W.K[1][C][k] + W.K[2][C][k] + W.K[3][C][k] + W.K[4][C][k];
        return V + (W.K[0][C][k] + inner * 2 + Inc) * StageWeight;
      };
      const int64_t go = Aging ? Go[k] : -1;
      PutWhere<Aging>(sx[k], go, speed(0, v.X, inc.X));
      PutWhere<Aging>(sy[k], go, speed(1, v.Y, inc.Y));
      PutWhere<Aging>(sz[k], go, speed(2, v.Z, inc.Z));
    }
  }
}

// IntegrateRun for the first N particles of R (at most StageRun), stage by stage. The step
// first: it depends on the velocity alone, and moving the particle by it then needs no
// store of its own. Its extent is added to Keys on the way: that loop waits on the divider,
// and the comparisons come free beside it.
template <bool AccelShared, bool Aging>
SF_INLINE void IntegrateStaged(const TMoveRun& R, size_t N, uint16_t* Life, const uint8_t* Dormant,
                               uint8_t* Moved, TVertex Shared, double Dt, TRunKeys& Keys) {
  int64_t go[StageRun];
  for (size_t k = 0; k < N; ++k) go[k] = -int64_t{!Aging || Age(Life[k], Dormant[k], Moved[k])};
  double *sx = R.Sx, *sy = R.Sy, *sz = R.Sz, *px = R.Px, *py = R.Py, *pz = R.Pz;
  double *bx = R.Bx, *by = R.By, *bz = R.Bz, *dx = R.DirX, *dy = R.DirY, *dz = R.DirZ, *stp = R.Stp;
  // The step, read only if moved; what moves takes it.
  TRunKeys keys;  // in registers while the loop runs
#pragma GCC ivdep
  for (size_t k = 0; k < N; ++k) {
    const TLanes3<double> v{sx[k], sy[k], sz[k]};
    const TStepShapeOf<double> s = StepShapeOf(v, Dt);
    bx[k] = v.X, by[k] = v.Y, bz[k] = v.Z;
    dx[k] = s.Dir.X, dy[k] = s.Dir.Y, dz[k] = s.Dir.Z, stp[k] = s.Stp;
    PutWhere<Aging>(px[k], go[k], px[k] + s.D.X);
    PutWhere<Aging>(py[k], go[k], py[k] + s.D.Y);
    PutWhere<Aging>(pz[k], go[k], pz[k] + s.D.Z);
    keys.Pos[0].Add(px[k]), keys.Pos[1].Add(py[k]), keys.Pos[2].Add(pz[k]), keys.Stp.Add(s.Stp);
  }
  for (int axis = 0; axis < 3; ++axis) Keys.Pos[axis].Add(keys.Pos[axis]);
  Keys.Stp.Add(keys.Stp);
  TStageWork w;
  RunStage<1, AccelShared, Aging>(R, N, Shared, Dt, go, w);
  RunStage<2, AccelShared, Aging>(R, N, Shared, Dt, go, w);
  RunStage<3, AccelShared, Aging>(R, N, Shared, Dt, go, w);
  RunStage<4, AccelShared, Aging>(R, N, Shared, Dt, go, w);
  RunStage<5, AccelShared, Aging>(R, N, Shared, Dt, go, w);
  RunStage<6, AccelShared, Aging>(R, N, Shared, Dt, go, w);
}

// Integrates the first N particles of R: with Aging, those alive and awake (counting down
// the life of all alive and marking the moved in Moved), else all; returns the extent of
// their steps. Runs of StageRun particles, stage by stage (IntegrateStaged).
template <bool AccelShared, bool Aging>
SF_INLINE TRunKeys IntegrateRun(const TMoveRun& R, size_t N, uint16_t* Life, const uint8_t* Dormant,
                                uint8_t* Moved, TVertex Shared, double Dt) {
  double *sx = R.Sx, *sy = R.Sy, *sz = R.Sz, *px = R.Px, *py = R.Py, *pz = R.Pz;
  double *bx = R.Bx, *by = R.By, *bz = R.Bz, *dx = R.DirX, *dy = R.DirY, *dz = R.DirZ, *stp = R.Stp;
  const double *ax = R.Ax, *ay = R.Ay, *az = R.Az;
  TRunKeys keys;
  for (size_t k = 0; k < N; k += StageRun) {
    const TMoveRun at{sx + k, sy + k, sz + k, ax ? ax + k : ax, ay ? ay + k : ay, az ? az + k : az,
                      px + k, py + k, pz + k, bx + k, by + k, bz + k, dx + k, dy + k, dz + k, stp + k};
    const size_t n = std::min(StageRun, N - k);
    if constexpr (Aging)
      IntegrateStaged<AccelShared, true>(at, n, Life + k, Dormant + k, Moved + k, Shared, Dt, keys);
    else
      IntegrateStaged<AccelShared, false>(at, n, nullptr, nullptr, nullptr, Shared, Dt, keys);
  }
  return keys;
}

using TBits = uint64_t __attribute__((may_alias));  // a double's bits, read in place

// Whether the velocity with these bits is Step's. One comparison per key: several would be
// combined into branches, which do not vectorise.
SF_INLINE bool Is(const TKnownStep& Step, uint64_t X, uint64_t Y, uint64_t Z) {
  return ((X ^ Step.Key[0]) | (Y ^ Step.Key[1]) | (Z ^ Step.Key[2])) == 0;
}

// Whether particle K of the block at R is alive and awake with a velocity that is neither of
// the known steps K0 and K1.
SF_INLINE bool UnknownAt(const TMoveRun& R, const uint16_t* Life, const uint8_t* Dormant, const TKnownStep& K0,
                         const TKnownStep& K1, size_t K) {
  const uint64_t x = *reinterpret_cast<const TBits*>(R.Sx + K), y = *reinterpret_cast<const TBits*>(R.Sy + K),
                 z = *reinterpret_cast<const TBits*>(R.Sz + K);
  const bool known = Is(K0, x, y, z) | Is(K1, x, y, z);
  return (Life[K] > 0) & !Dormant[K] & !known;
}

// Marks in B.Unknown the live and awake particles of the block at R whose velocity is not a
// known one, and returns how many they are.
SF_INLINE size_t MarkUnknown(const TMoveRun& R, const uint16_t* Life, const uint8_t* Dormant,
                             size_t N, const TKnownSteps& Known, TStepBlock& B) {
  const TKnownStep k0 = Known.Step[0], k1 = Known.Step[1];
  uint8_t* unknownAt = B.Unknown;
  size_t unknown = 0;
  for (size_t k = 0; k < N; ++k) {
    unknownAt[k] = UnknownAt(R, Life, Dormant, k0, k1, k);
    unknown += unknownAt[k];
  }
  return unknown;
}

// Whether most of the block's live and awake particles have a velocity that is not a known
// one, judged from its first few: the tick's results are the same either way (see
// MoveAndScreenBody), only its cost differs, and counting them all costs more than the lookup
// saves while the particles fly. Birth order says nothing of where a particle lies, so the
// first are as good a sample as any, and they lie in the cache lines read first anyway
// (particles spread over the block took 4% longer in flight).
SF_INLINE bool MostlyUnknown(const TMoveRun& R, const uint16_t* Life, const uint8_t* Dormant, size_t N,
                             const TKnownSteps& Known) {
  const size_t samples = std::min<size_t>(N, 16);
  size_t unknown = 0;
  for (size_t k = 0; k < samples; ++k) unknown += UnknownAt(R, Life, Dormant, Known.Step[0], Known.Step[1], k);
  return 2 * unknown > samples;
}

SF_INLINE double Pick(bool First, double A, double B) { return First ? A : B; }

// Ages the live particles of the block at R and steps the awake ones with a known velocity.
// AllKnown: every particle of the block is alive and awake with a known velocity, so no old
// value need be read.
template <bool AllKnown>
SF_INLINE void StepKnown(const TMoveRun& R, uint16_t* Life, const uint8_t* Dormant, size_t N,
                         const TKnownSteps& Known, TStepBlock& B) {
  const auto *ux = reinterpret_cast<const TBits*>(R.Sx), *uy = reinterpret_cast<const TBits*>(R.Sy),
             *uz = reinterpret_cast<const TBits*>(R.Sz);
  double *sx = R.Sx, *sy = R.Sy, *sz = R.Sz, *px = R.Px, *py = R.Py, *pz = R.Pz;
  double *bx = R.Bx, *by = R.By, *bz = R.Bz, *dx = R.DirX, *dy = R.DirY, *dz = R.DirZ, *stp = R.Stp;
  uint8_t* moved = B.Moved;
  const TKnownStep k0 = Known.Step[0], k1 = Known.Step[1];
#pragma GCC ivdep
  for (size_t k = 0; k < N; ++k) {
    const bool awake = Age(Life[k], Dormant[k], moved[k]);
    const bool is0 = Is(k0, ux[k], uy[k], uz[k]);
    const bool go = AllKnown || (awake & (is0 | Is(k1, ux[k], uy[k], uz[k])));
    bx[k] = sx[k], by[k] = sy[k], bz[k] = sz[k];  // the step: read only if moved
    Put(px[k], go, px[k] + Pick(is0, k0.D.X, k1.D.X));
    Put(py[k], go, py[k] + Pick(is0, k0.D.Y, k1.D.Y));
    Put(pz[k], go, pz[k] + Pick(is0, k0.D.Z, k1.D.Z));
    Put(sx[k], go, Pick(is0, k0.Speed.X, k1.Speed.X));
    Put(sy[k], go, Pick(is0, k0.Speed.Y, k1.Speed.Y));
    Put(sz[k], go, Pick(is0, k0.Speed.Z, k1.Speed.Z));
    dx[k] = Pick(is0, k0.Dir.X, k1.Dir.X), dy[k] = Pick(is0, k0.Dir.Y, k1.Dir.Y);
    dz[k] = Pick(is0, k0.Dir.Z, k1.Dir.Z), stp[k] = Pick(is0, k0.Stp, k1.Stp);
  }
}

TMoveRun StoreRun(cPartStore& S, size_t Begin, TStepBlock& B) {
  const auto at = [&S, Begin](int C) { return S.Move[C].data() + Begin; };
  const bool own = !S.AccelShared();  // while shared, the acceleration arrays are empty
  return {at(mcSpeedX), at(mcSpeedY), at(mcSpeedZ),
          own ? at(mcAccelX) : nullptr, own ? at(mcAccelY) : nullptr, own ? at(mcAccelZ) : nullptr,
          at(mcPosX), at(mcPosY), at(mcPosZ), B.BakX, B.BakY, B.BakZ, B.DirX, B.DirY, B.DirZ, B.Stp};
}

// The extents Keys holds along the three axes (of at least one step). False when one of
// them is not finite.
SF_INLINE bool RunExtent(const TRunKeys& Keys, TStepExtent (&Extent3)[3]) {
  double stpLo, stpHi;
  bool finite = Keys.Stp.Get(stpLo, stpHi);
  for (int axis = 0; axis < 3; ++axis) {
    TStepExtent& e = Extent3[axis];
    finite &= Keys.Pos[axis].Get(e.Lo, e.Hi);
    e.StpLo = stpLo, e.StpHi = stpHi;
  }
  return finite;
}

// Adds Bit to Screen[k] where MayCount holds for quad Plane and step k of R, the quad's normal
// having no zero component or one (the panel's). A term with a zero factor is a zero or a NaN:
// leaving it out of Den and Num changes at most a zero's sign, which no comparison of MayCount
// sees, or turns a NaN into a number, and a NaN crossing never counts whatever the screen.
SF_INLINE void ScreenSlanted(const TPlane4& Plane, const TMoveRun& R, size_t N, TQuadSet Bit, TQuadSet* Screen) {
  const double n[3] = {Plane.Normal.X, Plane.Normal.Y, Plane.Normal.Z};
  const int zero = n[0] == 0 ? 0 : n[1] == 0 ? 1 : n[2] == 0 ? 2 : -1;
  if (zero < 0) {
    const double *px = R.Px, *py = R.Py, *pz = R.Pz, *dx = R.DirX, *dy = R.DirY, *dz = R.DirZ;
    const double* stp = R.Stp;
#pragma GCC ivdep
    for (size_t k = 0; k < N; ++k)
      Screen[k] |= MayCross(Plane, px[k], py[k], pz[k], dx[k], dy[k], dz[k], stp[k]) ? Bit : 0;
    return;
  }
  const double at[3] = {Plane.Point.X, Plane.Point.Y, Plane.Point.Z};
  const double* pos[3] = {R.Px, R.Py, R.Pz};
  const double* dir[3] = {R.DirX, R.DirY, R.DirZ};
  const int a = (zero + 1) % 3, b = (zero + 2) % 3;  // sums in either order are the same bits
  const double na = n[a], nb = n[b], atA = at[a], atB = at[b];
  const double *pa = pos[a], *pb = pos[b], *da = dir[a], *db = dir[b], *stp = R.Stp;
#pragma GCC ivdep
  for (size_t k = 0; k < N; ++k)
    Screen[k] |= MayCount(da[k] * na + db[k] * nb, na * (atA - pa[k]) + nb * (atB - pb[k]), stp[k]) ? Bit : 0;
}

// Adds Bit to Screen[k] where MayCount holds for a quad whose normal is Sign along axis Axis
// (NormalAxis), at At along it, and the step ending at P[k] with direction D[k] along that
// axis. The sign taken out: negating is exact, and P - At is -(At - P) but for a zero's sign.
SF_INLINE void ScreenAxis(double Sign, double At, const double* P, const double* D, const double* Stp, size_t N,
                          TQuadSet Bit, TQuadSet* Screen) {
  if (Sign > 0) {
#pragma GCC ivdep
    for (size_t k = 0; k < N; ++k) Screen[k] |= MayCount(D[k], At - P[k], Stp[k]) ? Bit : 0;
  } else {
#pragma GCC ivdep
    for (size_t k = 0; k < N; ++k) Screen[k] |= MayCount(-D[k], P[k] - At, Stp[k]) ? Bit : 0;
  }
}

// Screens the steps of the first N particles of R against the quads in Quads: bit q of
// Screen[k] is MayCross for quad q, and clear for the quads left out. A quad along an axis
// that no step of the run may count is left out for the whole run (NoneMayCount).
SF_INLINE void ScreenRun(const cPlaneMan& Planes, uint32_t Quads, const TMoveRun& R, size_t N,
                         const TRunKeys& Keys, TQuadSet* Screen) {
  for (size_t k = 0; k < N; ++k) Screen[k] = 0;
  if (N == 0) return;
  TStepExtent extent[3];
  const bool finite = RunExtent(Keys, extent);
  const double* pos[3] = {R.Px, R.Py, R.Pz};
  const double* dir[3] = {R.DirX, R.DirY, R.DirZ};
  for (int q = 0; q < PlaneCount; ++q) {
    if (!(Quads >> q & 1)) continue;
    const TPlane4& plane = Planes.Planes[q];
    const int axis = NormalAxis(plane);
    const TQuadSet bit = TQuadSet{1} << q;
    if (axis < 0) {
      ScreenSlanted(plane, R, N, bit, Screen);
      continue;
    }
    const double sign = axis == 0 ? plane.Normal.X : axis == 1 ? plane.Normal.Y : plane.Normal.Z;
    const double atPlane = axis == 0 ? plane.Point.X : axis == 1 ? plane.Point.Y : plane.Point.Z;
    if (finite && NoneMayCount(sign, atPlane, extent[axis])) continue;
    ScreenAxis(sign, atPlane, pos[axis], dir[axis], R.Stp, N, bit, Screen);
  }
}

// Integrates and screens the particles marked in B.Unknown, copied side by side first, so
// that no vector lane is spent on a particle already stepped.
template <bool AccelShared>
SF_INLINE void StepUnknown(const TMoveRun& R, size_t N, TVertex Shared, double Dt,
                           const cPlaneMan& Planes, TStepBlock& B) {
  size_t m = 0;
  for (size_t k = 0; k < N; ++k) {
    B.Index[m] = static_cast<uint16_t>(k);
    m += B.Unknown[k];
  }
  if (m == 0) return;
  const uint16_t* index = B.Index;
  TStepScratch& c = B.Scratch;
  const TMoveRun packed{c.Sx, c.Sy, c.Sz, c.Ax, c.Ay, c.Az, c.Px, c.Py, c.Pz, c.Bx, c.By, c.Bz,
                        c.DirX, c.DirY, c.DirZ, c.Stp};
  double* const to[9] = {c.Sx, c.Sy, c.Sz, c.Px, c.Py, c.Pz, c.Ax, c.Ay, c.Az};
  const double* const from[9] = {R.Sx, R.Sy, R.Sz, R.Px, R.Py, R.Pz, R.Ax, R.Ay, R.Az};
  for (int comp = 0; comp < (AccelShared ? 6 : 9); ++comp)
    for (size_t j = 0; j < m; ++j) to[comp][j] = from[comp][index[j]];
  const TRunKeys keys = IntegrateRun<AccelShared, false>(packed, m, nullptr, nullptr, nullptr, Shared, Dt);
  ScreenRun(Planes, AllPlanes, packed, m, keys, c.Screen);
  double* const back[13] = {R.Sx, R.Sy, R.Sz, R.Px, R.Py, R.Pz, R.Bx, R.By, R.Bz,
                            R.DirX, R.DirY, R.DirZ, R.Stp};
  const double* const out[13] = {c.Sx, c.Sy, c.Sz, c.Px, c.Py, c.Pz, c.Bx, c.By, c.Bz,
                                 c.DirX, c.DirY, c.DirZ, c.Stp};
  for (int comp = 0; comp < 13; ++comp)
    for (size_t j = 0; j < m; ++j) back[comp][index[j]] = out[comp][j];
  for (size_t j = 0; j < m; ++j) B.Screen[index[j]] = c.Screen[j];
}

// Moves the particles Begin..End-1 of the store one tick (those alive and awake; Awake says
// how many) and screens each moved step, into B. Particles lying still are looked up and
// screened against the quads their direction faces, the others integrated and screened
// against all. A block whose sample shows mostly moving particles (MostlyUnknown) is
// integrated whole, known velocities included (the lookup gives the integrator's own bits,
// so either way the result is the same); one with at least half its particles dormant or
// dead steps its awake ones alone.
// Built once per instruction set below.
template <bool AccelShared>
SF_INLINE void MoveAndScreenBody(cPartStore& S, const cPlaneMan& Planes, const TKnownSteps& Known,
                                 size_t Begin, size_t End, size_t Awake, TStepBlock& B) {
  const size_t n = End - Begin;
  const TMoveRun run = StoreRun(S, Begin, B);
  uint16_t* life = S.Life.data() + Begin;
  const uint8_t* dormant = S.Dormant.data() + Begin;
  if (Awake * FewAwake <= n) {
    // Half dormant or more: the awake are stepped side by side, as if their velocity were
    // unknown.
    for (size_t k = 0; k < n; ++k) B.Unknown[k] = Age(life[k], dormant[k], B.Moved[k]);
    StepUnknown<AccelShared>(run, n, S.SharedAccel(), S.StepDt(), Planes, B);
    return;
  }
  if (!Known.On || MostlyUnknown(run, life, dormant, n, Known)) {
    TRunKeys keys;
    if (Awake == n) {
      // Nothing to keep: the old values need not be read.
      keys = IntegrateRun<AccelShared, false>(run, n, nullptr, nullptr, nullptr, S.SharedAccel(), S.StepDt());
      for (size_t k = 0; k < n; ++k) B.Moved[k] = 1, life[k] = static_cast<uint16_t>(life[k] - 1);
    } else {
      keys = IntegrateRun<AccelShared, true>(run, n, life, dormant, B.Moved, S.SharedAccel(), S.StepDt());
    }
    ScreenRun(Planes, AllPlanes, run, n, keys, B.Screen);
    return;
  }
  const size_t unknown = MarkUnknown(run, life, dormant, n, Known, B);
  if (unknown == 0 && Awake == n)
    StepKnown<true>(run, life, dormant, n, Known, B);
  else
    StepKnown<false>(run, life, dormant, n, Known, B);
  ScreenRun(Planes, Known.Step[0].Quads | Known.Step[1].Quads, run, n, KeysOf(run, n), B.Screen);
  StepUnknown<AccelShared>(run, n, S.SharedAccel(), S.StepDt(), Planes, B);  // their screen last
}

// Whether a particle with candidate quads Screen belongs in row Row of TStepBlock::ByQuad.
SF_INLINE bool InRow(uint32_t Screen, int Row) {
  return Row == SeveralRow ? (Screen & (Screen - 1)) != 0 : Screen == 1u << Row;
}

// Sorts the moved particles with candidate quads into B.ByQuad. Branch-free, with every
// count in a register: whether a particle lying still collides this tick alternates from one
// particle to the next, and a block's particles lie on a few quads only.
void SortByQuad(size_t N, TStepBlock& B) {
  uint16_t* screened = B.Index;  // free again after stepping
  size_t m = 0;
  for (size_t k = 0; k < N; ++k) {
    screened[m] = static_cast<uint16_t>(k);
    m += B.Moved[k] & (B.Screen[k] != 0);
  }
  uint32_t rows = 0;
  for (size_t j = 0; j < m; ++j) {
    const auto s = static_cast<uint32_t>(B.Screen[screened[j]]);
    rows |= (s & (s - 1)) != 0 ? 1u << SeveralRow : s;
  }
  for (int row = 0; row <= SeveralRow; ++row) {
    uint32_t count = 0;
    if (rows >> row & 1)
      for (size_t j = 0; j < m; ++j) {
        B.ByQuad[row][count] = screened[j];
        count += InRow(static_cast<uint32_t>(B.Screen[screened[j]]), row);
      }
    B.ByQuadCount[row] = count;
  }
}

// The crossings of the block's particles with one candidate quad, quad by quad: CountsAlone
// and the speed that decides between rest and bounce, into B.
SF_INLINE void CrossAloneBody(const cPartStore& S, const cPlaneMan& Planes, size_t Begin,
                              TStepBlock& B) {
  const double *px = S.Move[mcPosX].data() + Begin, *py = S.Move[mcPosY].data() + Begin,
               *pz = S.Move[mcPosZ].data() + Begin;
  const double *bx = B.BakX, *by = B.BakY, *bz = B.BakZ;
  for (int q = 0; q < PlaneCount; ++q) {
    const TPlane4& plane = Planes.Planes[q];
    const uint16_t* alone = B.ByQuad[q];
#pragma GCC ivdep
    for (size_t j = 0; j < B.ByQuadCount[q]; ++j) {
      const size_t k = alone[j];
      TVertex hit;
      B.Counts[k] = CountsAlone(plane, {px[k], py[k], pz[k]}, {B.DirX[k], B.DirY[k], B.DirZ[k]},
                                B.Stp[k], B.T[k], hit);
      B.HitX[k] = hit.X, B.HitY[k] = hit.Y, B.HitZ[k] = hit.Z;
      // VecLength's arithmetic, as Bounces applies it.
      B.Slow[k] = !(std::sqrt(bx[k] * bx[k] + by[k] * by[k] + bz[k] * bz[k]) > StopSpeed);
    }
  }
}

// The first bounce of every particle in X, and the screen of what is left of its step.
SF_INLINE void BounceBatchBody(const cPlaneMan& Planes, TBounceBatch& X) {
  const size_t n = X.N;
#pragma GCC ivdep
  for (size_t k = 0; k < n; ++k) {
    const TVertex bak{X.BakX[k], X.BakY[k], X.BakZ[k]};
    const TBounced b = BounceMotion({X.NX[k], X.NY[k], X.NZ[k]}, bak, VecLength(bak), X.Bounce[k], X.Grip[k],
                                    X.T[k], {X.HitX[k], X.HitY[k], X.HitZ[k]});
    X.DirX[k] = b.Dir.X, X.DirY[k] = b.Dir.Y, X.DirZ[k] = b.Dir.Z, X.Stp[k] = b.Stp;
    X.SpeedX[k] = b.Speed.X, X.SpeedY[k] = b.Speed.Y, X.SpeedZ[k] = b.Speed.Z;
    X.PosX[k] = b.Pos.X, X.PosY[k] = b.Pos.Y, X.PosZ[k] = b.Pos.Z;
  }
  const TMoveRun rest{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, X.PosX, X.PosY, X.PosZ,
                      nullptr, nullptr, nullptr, X.DirX, X.DirY, X.DirZ, X.Stp};
  ScreenRun(Planes, AllPlanes, rest, n, KeysOf(rest, n), X.Again);
}

// The stepping kernels, built once per instruction set. Chosen by hand rather than by the
// loader: a loader-time choice would run before the thread sanitizer's runtime is up.
#define SF_STEP_KERNELS(Isa, Target)                                                             \
  Target void MoveAndScreen##Isa(cPartStore& S, const cPlaneMan& P, const TKnownSteps& K,        \
                                 size_t Begin, size_t End, size_t Awake, TStepBlock& B) {        \
    if (S.AccelShared())                                                                         \
      MoveAndScreenBody<true>(S, P, K, Begin, End, Awake, B);                                    \
    else                                                                                         \
      MoveAndScreenBody<false>(S, P, K, Begin, End, Awake, B);                                   \
    SortByQuad(End - Begin, B);                                                                  \
    CrossAloneBody(S, P, Begin, B);                                                              \
  }                                                                                              \
  Target void BounceBatch##Isa(const cPlaneMan& P, TBounceBatch& X) { BounceBatchBody(P, X); }
SF_STEP_KERNELS(Baseline, )
SF_STEP_KERNELS(Avx2, __attribute__((target("avx2"))))
#undef SF_STEP_KERNELS

}  // namespace

TKnownSteps KnownSteps(const cPartStore& S, const cPlaneMan& Planes) {
  TKnownSteps known;
  if (!S.AccelShared()) return known;
  known.On = true;
  TVertex v{};  // as PutAtRest leaves it
  for (TKnownStep& step : known.Step) {
    const TStepOf<double> s = Integrate(Lanes(v), Lanes(S.SharedAccel()), S.StepDt());
    step.Key[0] = std::bit_cast<uint64_t>(v.X);
    step.Key[1] = std::bit_cast<uint64_t>(v.Y);
    step.Key[2] = std::bit_cast<uint64_t>(v.Z);
    step.Speed = Vertex(s.Speed);
    step.D = Vertex(s.D), step.Dir = Vertex(s.Dir), step.Stp = s.Stp;
    step.Quads = FacingQuads(Planes, step.Dir);
    v = step.Speed;
  }
  return known;
}

bool SameSteps(const TKnownSteps& A, const TKnownSteps& B) {
  if (A.On != B.On) return false;
  for (int i = 0; i < 2; ++i) {
    const TKnownStep &a = A.Step[i], &b = B.Step[i];
    const auto same = [](TVertex U, TVertex V) { return std::memcmp(&U, &V, sizeof U) == 0; };
    if (std::memcmp(a.Key, b.Key, sizeof a.Key) != 0 || !same(a.Speed, b.Speed) || !same(a.D, b.D) ||
        !same(a.Dir, b.Dir) || std::bit_cast<uint64_t>(a.Stp) != std::bit_cast<uint64_t>(b.Stp) ||
        a.Quads != b.Quads)
      return false;
  }
  return true;
}

std::vector<double> QuadShapes(const cPlaneMan& Planes) {
  std::vector<double> shapes;
  for (const TPlane4& q : Planes.Planes) {
    std::vector<TVertex> all{q.Point, q.Normal};
    all.insert(all.end(), q.Points.begin(), q.Points.end());
    all.insert(all.end(), q.Sides.begin(), q.Sides.end());
    for (const TVertex& v : all) shapes.insert(shapes.end(), {v.X, v.Y, v.Z});
  }
  return shapes;
}

size_t WakeDue(cPartStore& S, size_t Begin, size_t End) {
  const uint16_t* life = S.Life.data();
  const uint8_t* dormant = S.Dormant.data();
  // Counted in narrow lanes, so that the loop runs many particles per instruction.
  uint16_t awake16 = 0, due = 0;
  for (size_t i = Begin; i < End; ++i) {
    const uint16_t asleep = dormant[i] != 0;
    due |= asleep & (life[i] < WakeLife);
    awake16 = static_cast<uint16_t>(awake16 + ((life[i] > 0) & !asleep));
  }
  size_t awake = awake16;  // End - Begin is at most StepBlock
  if (!due) return awake;
  for (size_t i = Begin; i < End; ++i)
    if (dormant[i] && life[i] < WakeLife) {
      S.Wake(i);
      awake += life[i] > 0;
    }
  return awake;
}

void PrefetchAwake(const cPartStore& S, size_t Begin, size_t End) {
  for (size_t i = Begin; i < End; ++i) {
    if (S.Life[i] == 0 || S.Dormant[i]) continue;
    for (const auto& comp : S.Move)
      if (!comp.empty()) __builtin_prefetch(comp.data() + i, 1);
    __builtin_prefetch(S.Colour.data() + i, 1);
  }
}

void AgeOnly(cPartStore& S, size_t Begin, size_t End) {
  uint16_t* life = S.Life.data();
  for (size_t i = Begin; i < End; ++i) life[i] = static_cast<uint16_t>(life[i] - (life[i] > 0));
}

bool IsaSupported(TStepIsa Isa) {
  __builtin_cpu_init();
  return Isa == isaBaseline || (Isa == isaAvx2 && __builtin_cpu_supports("avx2"));
}

TStepKernels KernelsFor(TStepIsa Isa) {
  if (Isa == isaAvx2) return {MoveAndScreenAvx2, BounceBatchAvx2};
  return {MoveAndScreenBaseline, BounceBatchBaseline};
}

TStepIsa BestStepIsa() { return IsaSupported(isaAvx2) ? isaAvx2 : isaBaseline; }

void MoveParticle(TMoveInfo& Move) {
  const TVertex v = Move.Speed;
  const TStepOf<double> s = Integrate(Lanes(v), Lanes(Move.Accel), TickInterval);
  Move.Stp = s.Stp;
  Move.Dir = Vertex(s.Dir);
  Move.CurPos = VecAdd(Move.CurPos, Vertex(s.D));
  Move.BakSpd = v;
  Move.Speed = Vertex(s.Speed);
}
