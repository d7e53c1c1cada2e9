/*
 * Moves one particle a tick by Integrate.
 */
#include "physics/uStepStages.h"

#include "core/uTicks.h"

void MoveParticle(TMoveInfo& Move) {
  const TVertex v = Move.Speed;
  const TStepOf s = Integrate(Lanes(v), Lanes(Move.Accel), TickInterval);
  Move.Stp = s.Stp;
  Move.Dir = Vertex(s.Dir);
  // The step comes from the old velocity, not the new one.
  Move.CurPos = VecAdd(Move.CurPos, Vertex(s.D));
  Move.BakSpd = v;
  Move.Speed = Vertex(s.Speed);
}
