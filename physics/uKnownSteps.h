// Known steps: a particle lying on a quad goes through two velocities only, tick after tick:
// zero, as coming to rest leaves it, and one tick's pull from zero, after which it touches the
// quad and rests again. While the acceleration is shared and the tick length fixed, the
// integrator's result depends on the velocity alone, so the tick works out those two steps
// once (with Integrate, the plain statement) and a particle whose velocity has their bits
// gets the same bits by lookup (StepKnown): at rest the integrator, the dearest part of a
// step, would be all waste.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "physics/cPartStore.h"
#include "physics/cPlanes.h"
#include "physics/uStepScreen.h"
#include "physics/uStepStages.h"

// A step the tick works out once for every particle with that very velocity.
struct TKnownStep {
  uint64_t Key[3];  // the velocity's bits
  TVertex Speed, D, Dir;
  double Stp;
  uint32_t Quads;  // the quads the screen may let through for this direction (FacingQuads)
};
struct TKnownSteps {
  bool On = false;  // only while the acceleration is shared
  TKnownStep Step[2];
};

// The two known steps of S's particles (zero speed, then one tick's pull from it), each with
// the quads its direction faces; none while the acceleration is not shared.
TKnownSteps KnownSteps(const cPartStore& S, const cPlaneMan& Planes);
// Whether two ticks' known steps agree bit for bit.
bool SameSteps(const TKnownSteps& A, const TKnownSteps& B);
// Everything of the quads a collision reads, in one list: known steps and dormancy hold only
// while it stays the same.
std::vector<double> QuadShapes(const cPlaneMan& Planes);

// ---- Looking them up in a block (inline, for the kernels) ----

using TBits = uint64_t __attribute__((may_alias));  // a double's bits, read in place

// Whether the velocity with these bits is Step's. One comparison per key: several would be
// combined into branches, which do not vectorise.
SF_STEP_INLINE bool HasVelocityOf(const TKnownStep& Step, uint64_t X, uint64_t Y, uint64_t Z) {
  return ((X ^ Step.Key[0]) | (Y ^ Step.Key[1]) | (Z ^ Step.Key[2])) == 0;
}

// Whether particle K of the run R is alive and awake with a velocity that is neither of the
// known steps K0 and K1.
SF_STEP_INLINE bool UnknownAt(const TMoveRun& R, const uint16_t* Life, const uint8_t* Dormant,
                              const TKnownStep& K0, const TKnownStep& K1, size_t K) {
  const uint64_t x = *reinterpret_cast<const TBits*>(R.Sx + K), y = *reinterpret_cast<const TBits*>(R.Sy + K),
                 z = *reinterpret_cast<const TBits*>(R.Sz + K);
  const bool known = HasVelocityOf(K0, x, y, z) | HasVelocityOf(K1, x, y, z);
  return (Life[K] > 0) & !Dormant[K] & !known;
}

// Marks in Unknown the live and awake particles of the first N of R whose velocity is not a
// known one, and returns how many they are.
SF_STEP_INLINE size_t MarkUnknown(const TMoveRun& R, const uint16_t* Life, const uint8_t* Dormant, size_t N,
                                  const TKnownSteps& Known, uint8_t* Unknown) {
  const TKnownStep k0 = Known.Step[0], k1 = Known.Step[1];
  size_t unknown = 0;
  for (size_t k = 0; k < N; ++k) {
    Unknown[k] = UnknownAt(R, Life, Dormant, k0, k1, k);
    unknown += Unknown[k];
  }
  return unknown;
}

// Whether most of the first N of R's live and awake particles have a velocity that is not a
// known one, judged from the first few: the tick's results are the same either way, only its
// cost differs, and counting them all costs more than the lookup saves while the particles
// fly. Birth order says nothing of where a particle lies, so the first are as good a sample
// as any, and they lie in the cache lines read first anyway.
SF_STEP_INLINE bool MostlyUnknown(const TMoveRun& R, const uint16_t* Life, const uint8_t* Dormant, size_t N,
                                  const TKnownSteps& Known) {
  const size_t samples = std::min<size_t>(N, 16);
  size_t unknown = 0;
  for (size_t k = 0; k < samples; ++k) unknown += UnknownAt(R, Life, Dormant, Known.Step[0], Known.Step[1], k);
  return 2 * unknown > samples;
}

// Step 0's value where IsStep0, else step 1's: both are read, so the loop needs no branch.
SF_STEP_INLINE double OfStep0Or1(bool IsStep0, double Step0, double Step1) { return IsStep0 ? Step0 : Step1; }

// Ages the live particles of the first N of R and steps the awake ones with a known velocity,
// marking in Moved those that moved. What Integrate would make of them, by lookup: the same
// new speed and position, and the step (BakSpd, Dir, Stp) it would hand the collisions.
// AllKnown: every particle is alive and awake with a known velocity, so no old value need be
// read.
template <bool AllKnown>
SF_STEP_INLINE void StepKnown(const TMoveRun& R, uint16_t* Life, const uint8_t* Dormant, size_t N,
                              const TKnownSteps& Known, uint8_t* Moved) {
  const auto *ux = reinterpret_cast<const TBits*>(R.Sx), *uy = reinterpret_cast<const TBits*>(R.Sy),
             *uz = reinterpret_cast<const TBits*>(R.Sz);
  double *sx = R.Sx, *sy = R.Sy, *sz = R.Sz, *px = R.Px, *py = R.Py, *pz = R.Pz;
  double *bx = R.Bx, *by = R.By, *bz = R.Bz, *dx = R.DirX, *dy = R.DirY, *dz = R.DirZ, *stp = R.Stp;
  const TKnownStep k0 = Known.Step[0], k1 = Known.Step[1];
#pragma GCC ivdep
  for (size_t k = 0; k < N; ++k) {
    const bool awake = AgeAndMarkMoved(Life[k], Dormant[k], Moved[k]);
    const bool is0 = HasVelocityOf(k0, ux[k], uy[k], uz[k]);
    const bool moves = AllKnown || (awake & (is0 | HasVelocityOf(k1, ux[k], uy[k], uz[k])));
    bx[k] = sx[k], by[k] = sy[k], bz[k] = sz[k];  // the step: read only if moved
    StoreIfMoves(px[k], moves, px[k] + OfStep0Or1(is0, k0.D.X, k1.D.X));
    StoreIfMoves(py[k], moves, py[k] + OfStep0Or1(is0, k0.D.Y, k1.D.Y));
    StoreIfMoves(pz[k], moves, pz[k] + OfStep0Or1(is0, k0.D.Z, k1.D.Z));
    StoreIfMoves(sx[k], moves, OfStep0Or1(is0, k0.Speed.X, k1.Speed.X));
    StoreIfMoves(sy[k], moves, OfStep0Or1(is0, k0.Speed.Y, k1.Speed.Y));
    StoreIfMoves(sz[k], moves, OfStep0Or1(is0, k0.Speed.Z, k1.Speed.Z));
    dx[k] = OfStep0Or1(is0, k0.Dir.X, k1.Dir.X), dy[k] = OfStep0Or1(is0, k0.Dir.Y, k1.Dir.Y);
    dz[k] = OfStep0Or1(is0, k0.Dir.Z, k1.Dir.Z), stp[k] = OfStep0Or1(is0, k0.Stp, k1.Stp);
  }
}
