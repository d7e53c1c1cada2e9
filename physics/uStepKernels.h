// The stepping loop's kernels: what one tick computes for a block of stored particles, built
// once per instruction set from the integrator (uStepStages), the screen (uStepScreen) and
// the known steps (uKnownSteps).
//
// Every kernel performs, for every particle, the very operations of the plain per-particle
// loop (MoveParticle, then CheckCollision against all quads) in the same order, so its results
// are the same bits whatever the vector width; the blocks hand each particle's collision to
// the caller (cPartStepper) in whichever order, since no particle reads another.
#pragma once

#include <cstddef>
#include <cstdint>

#include "physics/cPartStore.h"
#include "physics/cPartics.h"
#include "physics/cPlanes.h"
#include "physics/uDormancy.h"
#include "physics/uKnownSteps.h"
#include "physics/uStepScreen.h"
#include "physics/uStepStages.h"

// The block's particles whose velocity is not a known one, copied side by side. Aligned, as
// TStepBlock, so that a vector never straddles two cache lines.
struct alignas(64) TStepScratch {
  double Sx[StepBlock], Sy[StepBlock], Sz[StepBlock], Ax[StepBlock], Ay[StepBlock], Az[StepBlock];
  double Px[StepBlock], Py[StepBlock], Pz[StepBlock], Bx[StepBlock], By[StepBlock], Bz[StepBlock];
  double DirX[StepBlock], DirY[StepBlock], DirZ[StepBlock], Stp[StepBlock];
  TQuadSet Screen[StepBlock];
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
