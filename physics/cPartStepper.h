// One tick of the stored particles: each block moved and screened by the kernels of the chosen
// instruction set, then its collisions resolved, and the particles that come to rest for good
// made dormant.
//
// Threads: BeginTick and EndTick run on the tick's thread; between them StepRange may run on
// several threads at once over disjoint ranges, all under the caller's hold of the store's lock.
// The particles are independent (none reads another), so the result is the plain per-particle
// loop's, whichever ranges and threads.
#pragma once

#include <cstddef>
#include <vector>

#include "physics/uKnownSteps.h"
#include "physics/uStepKernels.h"

class cPartStepper {
 public:
  cPartStepper(cPartStore& Store, const cPlaneMan& Planes) : Store(Store), Planes(Planes) {}

  // The instruction set of the kernels; the caller checks that the processor runs it.
  void SetIsa(TStepIsa Isa) { StepIsa = Isa; }

  // Works out this tick's known steps, and whether particles may be made dormant on it
  // (waking those proven dormant under another tick's steps or quads).
  void BeginTick();
  // Steps the particles Begin..End-1 one tick.
  void StepRange(size_t Begin, size_t End);
  // Counts the tick, once every range is stepped.
  void EndTick();

 private:
  // The collisions the block from Begin has found.
  void ResolveCollisions(size_t Begin, const TStepBlock& B, TBounceBatch& X);
  // The bounces gathered in X, worked out and stored; X is left empty.
  void FlushBounces(const TStepKernels& Kernels, TBounceBatch& X);
  void Collide(size_t I, const TStepBlock& B, size_t K);
  void Settle(size_t I, const TStepBlock& B, size_t K, int Quad, TBounceBatch& X);
  void Respond(size_t I, const TStepBlock& B, size_t K, int Best, double BestT, TVertex Hit);
  // Bounces particle I, moving as M, with Factors off quad Best (crossed at T, Hit), then off
  // whatever the rest of each step crosses, until a step crosses nothing or the particle
  // comes to rest, and stores what it is left with. Best < 0: no crossing.
  void StoreBounce(size_t I, TBounceFactors Factors, TMoveInfo& M, int Best, double T, TVertex Hit);
  // Particle I, whose step started from velocity BakSpd, comes to rest at Hit.
  void ComeToRest(size_t I, TVertex Hit, TVertex BakSpd);
  // Gives particle I, come to rest, the rest colour (its colour code: TakeRestColor's result).
  void ColourAtRest(size_t I);
  // Whether particle I, coming to rest at Hit on this tick after a step from velocity BakSpd,
  // will do so again and again.
  bool RestRepeats(size_t I, TVertex Hit, TVertex BakSpd) const;

  cPartStore& Store;
  const cPlaneMan& Planes;
  TStepIsa StepIsa = BestStepIsa();
  // Written by BeginTick, read by the stepping threads: the tick's known steps, the quads'
  // shape they were worked out with, and whether particles may become dormant.
  TKnownSteps Known;
  std::vector<double> KnownQuads;
  bool Dormancy = false;
  bool MayHaveDormant = false;  // some tick has allowed dormancy since the last WakeAll
};
