// The integrator: what one tick makes of a particle's motion (pull, drag, a six-stage
// velocity update, and the step that moves it).
//
// Written twice, side by side: Integrate is the plain statement for one particle, which
// MoveParticle and the known steps use; IntegrateRun is the same arithmetic over a run of
// stored particles, stage by stage, for the stepping kernels. Every particle of a run goes
// through Integrate's very operations in its order, so both give the same bits whatever the
// vector width. Inline throughout: each kernel (uStepKernels) compiles it for its own
// instruction set, and a loop vectorises only when nothing in it is a call.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/uTypes.h"
#include "physics/cPartics.h"
#include "physics/cPlanes.h"

#define SF_STEP_INLINE inline __attribute__((always_inline))

// U where Len >= Min, else +0: below Min, and where Len is not a number (as VecNormalizeBy).
// Branch-free, so that a loop over a run of particles still vectorises.
SF_STEP_INLINE double ZeroBelow(double Len, double Min, double U) { return Len >= Min ? U : 0.0; }

// Three components of one particle, in the integrator's arithmetic.
struct TLanes3 {
  double X, Y, Z;
};
SF_STEP_INLINE TLanes3 operator+(TLanes3 A, TLanes3 B) { return {A.X + B.X, A.Y + B.Y, A.Z + B.Z}; }
SF_STEP_INLINE TLanes3 operator*(TLanes3 A, double S) { return {A.X * S, A.Y * S, A.Z * S}; }

constexpr size_t StepBlock = 256;  // particles moved and screened together, kept in cache

// The six stages' weights sum to 10 of these; a step covers StepFactor of them.
constexpr double StageWeight = 0.1666666666667;
constexpr double StepFactor = 10;

// The step a particle moving at velocity V makes over the tick Dt: displacement D, its length
// Stp and unit direction Dir. VecNormalize's arithmetic, with the division done first and its
// result dropped below the cut-off, so that no branch is left and a loop over it vectorises.
struct TStepShape {
  TLanes3 D, Dir;
  double Stp;
};
SF_STEP_INLINE TStepShape StepShapeOf(TLanes3 V, double Dt) {
  TStepShape s;
  s.D = V * Dt * StepFactor * StageWeight;
  s.Stp = std::sqrt(s.D.X * s.D.X + s.D.Y * s.D.Y + s.D.Z * s.D.Z);
  s.Dir = {ZeroBelow(s.Stp, NormEps, s.D.X / s.Stp), ZeroBelow(s.Stp, NormEps, s.D.Y / s.Stp),
           ZeroBelow(s.Stp, NormEps, s.D.Z / s.Stp)};
  return s;
}

// One stage's increment: own acceleration, pull and drag at velocity W, over the tick Dt.
SF_STEP_INLINE TLanes3 Increment(TLanes3 Own, TLanes3 W, double Dt) {
  const double q = (std::fabs(W.X) + std::fabs(W.Y) + std::fabs(W.Z)) * DragFactor / DragDivisor;
  return TLanes3{Own.X - W.X * q, Own.Y - W.Y * q, Own.Z - BasePull - W.Z * q} * Dt;
}

// What one tick makes of a particle's motion: its new speed, and the step (D, Dir, Stp) that
// moves it.
struct TStepOf {
  TLanes3 Speed, D, Dir;
  double Stp;
};

// The integrator for one particle with velocity V and acceleration Accel.
SF_STEP_INLINE TStepOf Integrate(TLanes3 V, TLanes3 Accel, double Dt) {
  const TLanes3 k1 = Increment(Accel, V, Dt);
  const TLanes3 k2 = Increment(Accel, V + k1 * 0.5, Dt);
  const TLanes3 k3 = Increment(Accel, V + k2 * 0.5, Dt);
  const TLanes3 k4 = Increment(Accel, V + k3 * 0.5, Dt);
  const TLanes3 k5 = Increment(Accel, V + k4 * 0.5, Dt);
  const TLanes3 k6 = Increment(Accel, V + k5, Dt);
  const TLanes3 inner = k2 + k3 + k4 + k5;
  const TLanes3 sum = k1 + inner * 2 + k6;
  const TStepShape shape = StepShapeOf(V, Dt);
  return {V + sum * StageWeight, shape.D, shape.Dir, shape.Stp};
}

SF_STEP_INLINE TLanes3 Lanes(TVertex V) { return {V.X, V.Y, V.Z}; }
SF_STEP_INLINE TVertex Vertex(TLanes3 V) { return {V.X, V.Y, V.Z}; }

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
SF_STEP_INLINE TRunKeys KeysOf(const TMoveRun& R, size_t N) {
  return {{ExtentOf(R.Px, N), ExtentOf(R.Py, N), ExtentOf(R.Pz, N)}, ExtentOf(R.Stp, N)};
}

// A particle's tick begins here: its life counts down if it is alive, and it moves (Moved)
// if it is alive and awake. Returns whether it moves.
SF_STEP_INLINE bool AgeAndMarkMoved(uint16_t& Life, uint8_t Dormant, uint8_t& Moved) {
  const bool live = Life > 0;
  Moved = live & !Dormant;
  Life = static_cast<uint16_t>(Life - live);
  return Moved;
}

// To = Moves ? New : To. A dead or dormant particle keeps every value: selecting the old one
// keeps the loops branch-free.
SF_STEP_INLINE void StoreIfMoves(double& To, bool Moves, double New) { To = Moves ? New : To; }

// StoreIfMoves with the choice as a mask of all bits set or none, as wide as the value it
// selects: a select that narrows does not vectorise, and one the compiler may turn into a
// masked store is slow. Without Aging every particle moves.
template <bool Aging>
SF_STEP_INLINE void StoreWhereMask(double& To, int64_t MovesMask, double New) {
  const int64_t old = std::bit_cast<int64_t>(To) & ~MovesMask;
  To = Aging ? std::bit_cast<double>((std::bit_cast<int64_t>(New) & MovesMask) | old) : New;
}

// ---- Integrate over a run, stage by stage ----

// Particles integrated stage by stage together: each of the six stages is one plain loop over
// them, which needs few registers and whose divisions are independent, where the whole
// integrator for one vector of particles spills its registers and waits on each stage's
// division in turn. Their increments (9 KB) stay in the first-level cache between stages.
constexpr size_t StageRun = 64;

// Every stage's increment, component by component: each stage stores its own once, and the
// last adds them up as Integrate's sum does. Stores, not the divider, bound these loops.
struct alignas(64) TStageWork {
  double K[6][3][StageRun];
};

// Stage Stage (1 to 6) of Integrate for the first N particles of R (at most StageRun): k1 to
// k6, each from the velocity and the increment before it exactly as Integrate forms them.
// The last stage also sums the increments and stores the new speed where MovesMask is set.
template <int Stage, bool AccelShared, bool Aging>
SF_STEP_INLINE void RunStage(const TMoveRun& R, size_t N, TVertex Shared, double Dt, const int64_t* MovesMask,
                             TStageWork& W) {
  double *sx = R.Sx, *sy = R.Sy, *sz = R.Sz;
  const double *ax = R.Ax, *ay = R.Ay, *az = R.Az;
#pragma GCC ivdep
  for (size_t k = 0; k < N; ++k) {
    const TLanes3 v{sx[k], sy[k], sz[k]};
    TLanes3 w = v;  // k1 starts from the velocity, k2-k5 from half the last, k6 from all of it
    if constexpr (Stage > 1) {
      const TLanes3 last{W.K[Stage - 2][0][k], W.K[Stage - 2][1][k], W.K[Stage - 2][2][k]};
      w = Stage == 6 ? v + last : v + last * 0.5;
    }
    const TLanes3 accel = AccelShared ? Lanes(Shared) : TLanes3{ax[k], ay[k], az[k]};
    const TLanes3 inc = Increment(accel, w, Dt);
    if constexpr (Stage < 6) {
      W.K[Stage - 1][0][k] = inc.X, W.K[Stage - 1][1][k] = inc.Y, W.K[Stage - 1][2][k] = inc.Z;
    } else {
      const auto speed = [&W, k](int C, double V, double K6) {
        const double inner = W.K[1][C][k] + W.K[2][C][k] + W.K[3][C][k] + W.K[4][C][k];
        return V + (W.K[0][C][k] + inner * 2 + K6) * StageWeight;
      };
      const int64_t moves = Aging ? MovesMask[k] : -1;
      StoreWhereMask<Aging>(sx[k], moves, speed(0, v.X, inc.X));
      StoreWhereMask<Aging>(sy[k], moves, speed(1, v.Y, inc.Y));
      StoreWhereMask<Aging>(sz[k], moves, speed(2, v.Z, inc.Z));
    }
  }
}

// Integrate for the first N particles of R (at most StageRun). The step first: it depends on
// the velocity alone, and moving the particle by it then needs no store of its own. Its
// extent is added to Keys on the way: that loop waits on the divider, and the comparisons
// come free beside it.
template <bool AccelShared, bool Aging>
SF_STEP_INLINE void IntegrateStaged(const TMoveRun& R, size_t N, uint16_t* Life, const uint8_t* Dormant,
                                    uint8_t* Moved, TVertex Shared, double Dt, TRunKeys& Keys) {
  int64_t moves[StageRun];
  for (size_t k = 0; k < N; ++k) moves[k] = -int64_t{!Aging || AgeAndMarkMoved(Life[k], Dormant[k], Moved[k])};
  double *sx = R.Sx, *sy = R.Sy, *sz = R.Sz, *px = R.Px, *py = R.Py, *pz = R.Pz;
  double *bx = R.Bx, *by = R.By, *bz = R.Bz, *dx = R.DirX, *dy = R.DirY, *dz = R.DirZ, *stp = R.Stp;
  TRunKeys keys;  // in registers while the loop runs
#pragma GCC ivdep
  for (size_t k = 0; k < N; ++k) {
    const TLanes3 v{sx[k], sy[k], sz[k]};
    const TStepShape s = StepShapeOf(v, Dt);
    // The step, read only if moved; what moves takes it.
    bx[k] = v.X, by[k] = v.Y, bz[k] = v.Z;
    dx[k] = s.Dir.X, dy[k] = s.Dir.Y, dz[k] = s.Dir.Z, stp[k] = s.Stp;
    StoreWhereMask<Aging>(px[k], moves[k], px[k] + s.D.X);
    StoreWhereMask<Aging>(py[k], moves[k], py[k] + s.D.Y);
    StoreWhereMask<Aging>(pz[k], moves[k], pz[k] + s.D.Z);
    keys.Pos[0].Add(px[k]), keys.Pos[1].Add(py[k]), keys.Pos[2].Add(pz[k]), keys.Stp.Add(s.Stp);
  }
  for (int axis = 0; axis < 3; ++axis) Keys.Pos[axis].Add(keys.Pos[axis]);
  Keys.Stp.Add(keys.Stp);
  TStageWork w;
  RunStage<1, AccelShared, Aging>(R, N, Shared, Dt, moves, w);
  RunStage<2, AccelShared, Aging>(R, N, Shared, Dt, moves, w);
  RunStage<3, AccelShared, Aging>(R, N, Shared, Dt, moves, w);
  RunStage<4, AccelShared, Aging>(R, N, Shared, Dt, moves, w);
  RunStage<5, AccelShared, Aging>(R, N, Shared, Dt, moves, w);
  RunStage<6, AccelShared, Aging>(R, N, Shared, Dt, moves, w);
}

// Integrates the first N particles of R, each with its own acceleration or all with Shared:
// with Aging, those alive and awake (counting down the life of all alive and marking the
// moved in Moved), else all. Returns the extent of their steps.
template <bool AccelShared, bool Aging>
SF_STEP_INLINE TRunKeys IntegrateRun(const TMoveRun& R, size_t N, uint16_t* Life, const uint8_t* Dormant,
                                     uint8_t* Moved, TVertex Shared, double Dt) {
  const auto from = [](auto* At, size_t K) { return At ? At + K : At; };  // no acceleration while shared
  TRunKeys keys;
  for (size_t k = 0; k < N; k += StageRun) {
    const TMoveRun at{R.Sx + k,   R.Sy + k,   R.Sz + k,   from(R.Ax, k), from(R.Ay, k), from(R.Az, k),
                      R.Px + k,   R.Py + k,   R.Pz + k,   R.Bx + k,      R.By + k,      R.Bz + k,
                      R.DirX + k, R.DirY + k, R.DirZ + k, R.Stp + k};
    const size_t n = std::min(StageRun, N - k);
    if constexpr (Aging)
      IntegrateStaged<AccelShared, true>(at, n, Life + k, Dormant + k, Moved + k, Shared, Dt, keys);
    else
      IntegrateStaged<AccelShared, false>(at, n, nullptr, nullptr, nullptr, Shared, Dt, keys);
  }
  return keys;
}
