#include "physics/uStepKernels.h"

#include <cmath>

namespace {
// The store's arrays for the block from Begin, with B holding each step.
TMoveRun StoreRun(cPartStore& S, size_t Begin, TStepBlock& B) {
  const auto at = [&S, Begin](int C) { return S.Move[C].data() + Begin; };
  const bool own = !S.AccelShared();  // while shared, the acceleration arrays are empty
  return {at(mcSpeedX), at(mcSpeedY), at(mcSpeedZ),
          own ? at(mcAccelX) : nullptr, own ? at(mcAccelY) : nullptr, own ? at(mcAccelZ) : nullptr,
          at(mcPosX), at(mcPosY), at(mcPosZ), B.BakX, B.BakY, B.BakZ, B.DirX, B.DirY, B.DirZ, B.Stp};
}

// Integrates and screens the particles marked in B.Unknown, copied side by side first, so
// that no vector lane is spent on a particle already stepped.
template <bool AccelShared>
SF_STEP_INLINE void StepUnknown(const TMoveRun& R, size_t N, TVertex Shared, double Dt,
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
SF_STEP_INLINE void MoveAndScreenBody(cPartStore& S, const cPlaneMan& Planes, const TKnownSteps& Known,
                                      size_t Begin, size_t End, size_t Awake, TStepBlock& B) {
  const size_t n = End - Begin;
  const TMoveRun run = StoreRun(S, Begin, B);
  uint16_t* life = S.Life.data() + Begin;
  const uint8_t* dormant = S.Dormant.data() + Begin;
  if (Awake * FewAwake <= n) {
    // Half dormant or more: the awake are stepped side by side, as if their velocity were
    // unknown.
    for (size_t k = 0; k < n; ++k) B.Unknown[k] = AgeAndMarkMoved(life[k], dormant[k], B.Moved[k]);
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
  const size_t unknown = MarkUnknown(run, life, dormant, n, Known, B.Unknown);
  if (unknown == 0 && Awake == n)
    StepKnown<true>(run, life, dormant, n, Known, B.Moved);
  else
    StepKnown<false>(run, life, dormant, n, Known, B.Moved);
  ScreenRun(Planes, Known.Step[0].Quads | Known.Step[1].Quads, run, n, KeysOf(run, n), B.Screen);
  StepUnknown<AccelShared>(run, n, S.SharedAccel(), S.StepDt(), Planes, B);  // their screen last
}

// Whether a particle with candidate quads Screen belongs in row Row of TStepBlock::ByQuad.
SF_STEP_INLINE bool InRow(uint32_t Screen, int Row) {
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
SF_STEP_INLINE void CrossAloneBody(const cPartStore& S, const cPlaneMan& Planes, size_t Begin, TStepBlock& B) {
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
SF_STEP_INLINE void BounceBatchBody(const cPlaneMan& Planes, TBounceBatch& X) {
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

bool IsaSupported(TStepIsa Isa) {
  __builtin_cpu_init();
  return Isa == isaBaseline || (Isa == isaAvx2 && __builtin_cpu_supports("avx2"));
}

TStepKernels KernelsFor(TStepIsa Isa) {
  if (Isa == isaAvx2) return {MoveAndScreenAvx2, BounceBatchAvx2};
  return {MoveAndScreenBaseline, BounceBatchBaseline};
}

TStepIsa BestStepIsa() { return IsaSupported(isaAvx2) ? isaAvx2 : isaBaseline; }

