// The stepping loop's kernels: what one tick computes for a block of stored particles, built
// once per instruction set, and the proofs the tick's dormancy rests on.
//
// Every kernel performs, for every particle, the very operations of the plain per-particle
// loop (MoveParticle, then CheckCollision against all quads) in the same order, so its results
// are the same bits whatever the vector width; the blocks hand each particle's collision to
// the caller (cPartStepper) in whichever order, since no particle reads another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "physics/cPartStore.h"
#include "physics/cPartics.h"
#include "physics/cPlanes.h"

constexpr size_t StepBlock = 256;  // particles moved and screened together, kept in cache

// A set of quads as the screen makes it, one bit per slot: as wide as a double, so that a
// comparison's result needs no narrowing on its way into the set.
using TQuadSet = uint64_t;

// The block's particles whose velocity is not a known one, copied side by side. Aligned, as
// TStepBlock, so that a vector never straddles two cache lines.
struct alignas(64) TStepScratch {
  double Sx[StepBlock], Sy[StepBlock], Sz[StepBlock], Ax[StepBlock], Ay[StepBlock], Az[StepBlock];
  double Px[StepBlock], Py[StepBlock], Pz[StepBlock], Bx[StepBlock], By[StepBlock], Bz[StepBlock];
  double DirX[StepBlock], DirY[StepBlock], DirZ[StepBlock], Stp[StepBlock];
  TQuadSet Screen[StepBlock];
};

// A step the tick works out once for every particle with that very velocity: the integrator's
// result depends on the velocity alone while the acceleration is shared and the tick length
// fixed, so a particle whose velocity has these bits gets the same bits by lookup.
struct TKnownStep {
  uint64_t Key[3];  // the velocity's bits
  TVertex Speed, D, Dir;
  double Stp;
  uint32_t Quads;  // the quads the screen may let through for this direction (FacingQuads)
};
// A particle lying on a quad goes through two velocities only, tick after tick: zero, as
// coming to rest leaves it, and one tick's pull from zero, after which it touches the quad
// and rests again. At rest the integrator, the dearest part of a step, would be all waste.
struct TKnownSteps {
  bool On = false;  // only while the acceleration is shared
  TKnownStep Step[2];
};

// The row of TStepBlock::ByQuad after the quads' own: moved particles with several candidate quads.
constexpr int SeveralRow = PlaneCount;

// One block of particles as the stepping loop leaves it: which ones moved, their steps (the
// velocity each started from, its direction and length: the store keeps none of these) and
// the screen's verdict.
struct alignas(64) TStepBlock {
  double BakX[StepBlock], BakY[StepBlock], BakZ[StepBlock];
  double DirX[StepBlock], DirY[StepBlock], DirZ[StepBlock], Stp[StepBlock];
  uint8_t Moved[StepBlock];
  uint8_t Unknown[StepBlock];  // alive, with a velocity that is not a known one
  uint16_t Index[StepBlock];   // the unknown ones' slots while copied into Scratch, then the screened
  TStepScratch Scratch;
  TQuadSet Screen[StepBlock];  // bit n: MayCross for slot n
  // The moved particles with candidate quads (their index in the block): with exactly one,
  // by that quad (most collisions are particles lying on one quad, resolved together), then
  // SeveralRow.
  uint16_t ByQuad[SeveralRow + 1][StepBlock];
  uint32_t ByQuadCount[SeveralRow + 1];
  // What CountsAlone made of those with one, by index in the block.
  double T[StepBlock], HitX[StepBlock], HitY[StepBlock], HitZ[StepBlock];
  uint8_t Counts[StepBlock];
  uint8_t Slow[StepBlock];  // BakSpd at or below StopSpeed: rests whatever its bounce factor
};

// First bounces off a particle's only candidate quad, gathered over several blocks and worked
// out side by side: one particle at a time, each would wait on its own chain of square roots
// and divisions.
struct TBounceBatch {
  static constexpr size_t Cap = 2 * StepBlock;  // resolved before a block could overfill it
  size_t N = 0;
  size_t Index[Cap];
  // The bounce: the quad's normal, the velocity that crossed it, the particle's factors, the
  // crossing.
  double NX[Cap], NY[Cap], NZ[Cap], BakX[Cap], BakY[Cap], BakZ[Cap], Bounce[Cap], Grip[Cap];
  double T[Cap], HitX[Cap], HitY[Cap], HitZ[Cap];
  // What it makes of the motion, and the quads the rest of the step may cross.
  double DirX[Cap], DirY[Cap], DirZ[Cap], Stp[Cap], SpeedX[Cap], SpeedY[Cap], SpeedZ[Cap];
  double PosX[Cap], PosY[Cap], PosZ[Cap];
  TQuadSet Again[Cap];
};

// The kernels built for one instruction set.
struct TStepKernels {
  // Moves the particles Begin..End-1 of the store one tick (those alive and awake, Awake of
  // them; every live one ages), and leaves in B what their collisions need: which moved, each
  // step's direction and length, the quads each step may cross (a quad is left out only
  // where MayCount proves, particle by particle or for the whole block by its extent, that
  // it cannot count), the moved particles sorted by candidate quads, and for those with a
  // single candidate the exact crossing (CountsAlone) and whether they are too slow to bounce.
  void (*MoveAndScreen)(cPartStore& S, const cPlaneMan& Planes, const TKnownSteps& Known,
                        size_t Begin, size_t End, size_t Awake, TStepBlock& B);
  // The first bounce of every particle gathered in X (BounceMotion), and the quads the rest of
  // each step may cross (X.Again).
  void (*BounceBatch)(const cPlaneMan& Planes, TBounceBatch& X);
};
TStepKernels KernelsFor(TStepIsa Isa);
bool IsaSupported(TStepIsa Isa);

// ---- Dormancy ----

// A dormant particle is woken when its life comes this low: from FadeSpan on, each rest
// changes its colour.
constexpr uint16_t WakeLife = FadeSpan + 1;
// A block with at most one awake particle in this many steps them alone. Looking up the
// known steps touches every particle of a block, dormant ones included: from half of them
// dormant on, copying the awake ones aside and integrating them costs less (while a million
// land, a third less).
constexpr size_t FewAwake = 2;

// The two known steps of S's particles (zero speed, then one tick's pull from it), each with
// the quads its direction faces; none while the acceleration is not shared.
TKnownSteps KnownSteps(const cPartStore& S, const cPlaneMan& Planes);
// Whether two ticks' known steps agree bit for bit.
bool SameSteps(const TKnownSteps& A, const TKnownSteps& B);
// Everything of the quads a collision reads, in one list.
std::vector<double> QuadShapes(const cPlaneMan& Planes);
// Wakes the dormant particles Begin..End-1 (at most StepBlock) whose life has come down to
// WakeLife, and returns how many of them all are alive and awake.
size_t WakeDue(cPartStore& S, size_t Begin, size_t End);
// Asks the memory for what stepping the few awake particles of Begin..End-1 reads and writes:
// among dormant neighbours, their slots are not in the cache.
void PrefetchAwake(const cPartStore& S, size_t Begin, size_t End);
// The tick of particles none of which is awake: the live ones only age.
void AgeOnly(cPartStore& S, size_t Begin, size_t End);
