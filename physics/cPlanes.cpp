/*
 * Resolves particle steps against the collision quads. CheckCollision asks FirstCrossing for the
 * earliest front-face crossing among the candidate quads, then Respond hands it to Bounce. Bounce
 * either reflects the particle, and Respond then rechecks the rest of the step against all quads,
 * or leaves it at rest at the crossing point. The quads are only read here.
 */
#include "physics/cPlanes.h"

cPlaneMan* PlaneMan = nullptr;

bool IntersectPlane4(const TPlane4& Plane, TVertex CurPos, TVertex Dir, double MinT, double& T,
                     TVertex& Hit, bool& Front) {
  T = 0;
  const double den = VecDot(Dir, Plane.Normal);
  // A positive den means the motion runs along the normal, a back-face crossing, which
  // FirstCrossing rejects through Front.
  if (den > PlaneEps)
    Front = false;
  else if (den < -PlaneEps)
    Front = true;
  else
    return false;  // parallel to the plane, or no motion
  T = VecDot(Plane.Normal, VecSub(Plane.Point, CurPos)) / den;
  // Only crossings within the step just taken count: with MinT = -Stp = -0.5, T = -0.2 counts,
  // while T = -0.7 lies before the step began.
  if (T > PlaneEps || T <= MinT) return false;
  Hit = VecAdd(CurPos, VecScale(Dir, T - PlaneEps));
  for (int i = 0; i < 4; ++i)
    if (VecDot(VecSub(Plane.Points[i], Hit), Plane.Sides[i]) >= PlaneEps) return false;
  return true;
}

int NormalAxis(const TPlane4& Plane) {
  const double n[3] = {Plane.Normal.X, Plane.Normal.Y, Plane.Normal.Z};
  for (int a = 0; a < 3; ++a)
    if ((n[a] == 1 || n[a] == -1) && n[(a + 1) % 3] == 0 && n[(a + 2) % 3] == 0) return a;
  return -1;
}

void cPlaneMan::AddPlane(int Index, const TPlane4& Plane4) { Planes[Index] = Plane4; }

void cPlaneMan::CheckCollision(TDefInfo& Def, TMoveInfo& Move, uint32_t Candidates) const {
  double bestT;
  TVertex bestHit;
  const int best = FirstCrossing(Move.CurPos, Move.Dir, Move.Stp, Candidates, bestT, bestHit);
  if (best >= 0) Respond(Def, Move, best, bestT, bestHit);
}

int cPlaneMan::FirstCrossing(TVertex CurPos, TVertex Dir, double Stp, uint32_t Candidates,
                             double& BestT, TVertex& BestHit) const {
  // The smallest T is the point crossed first along the step: for T = -0.3 and T = -0.1, slot of
  // -0.3 wins.
  BestT = PlaneEps;
  int best = -1;
  // Downwards, replacing on equal T: on a tie the lower slot wins.
  for (int n = PlaneCount - 1; n >= 0; --n) {
    if (!(Candidates >> n & 1)) continue;
    double t;
    TVertex hit;
    bool front = false;
    if (IntersectPlane4(Planes[n], CurPos, Dir, -Stp, t, hit, front) && front && t <= BestT) {
      BestT = t;
      BestHit = hit;
      best = n;
    }
  }
  return best;
}

void cPlaneMan::Respond(TDefInfo& Def, TMoveInfo& Move, int Best, double BestT, TVertex BestHit) const {
  // The remainder may cross another quad (a corner) within the same tick.
  if (Bounce(Def, Move, Best, BestT, BestHit)) CheckCollision(Def, Move);
}

uint32_t cPlaneMan::MayCrossAll(TVertex Pos, TVertex Dir, double Stp) const {
  uint32_t quads = 0;
  for (int q = 0; q < PlaneCount; ++q)
    if (MayCross(Planes[q], Pos.X, Pos.Y, Pos.Z, Dir.X, Dir.Y, Dir.Z, Stp)) quads |= 1u << q;
  return quads;
}

bool cPlaneMan::Bounce(TDefInfo& Def, TMoveInfo& Move, int Best, double BestT, TVertex BestHit) const {
  const double s = VecLength(Move.BakSpd);
  // The speed before the step decides: at or below StopSpeed, or with no bounce factor, the
  // particle rests.
  if (BouncesAt(Def, s)) {
    const TBounced b =
        BounceMotion(Planes[Best].Normal, Move.BakSpd, s, Def.BounceFactor, Def.GripFactor, BestT, BestHit);
    Move.Dir = b.Dir;
    Move.Speed = Move.BakSpd = b.Speed;
    Move.Stp = b.Stp;
    Move.CurPos = b.Pos;
    return true;
  }
  Move.CurPos = BestHit;
  Move.Dir = Move.Speed = Move.BakSpd = TVertex{};
  TakeRestColor(Def.Color, Move.Life);
  return false;
}

void TakeRestColor(TGlColor& Color, uint16_t Life) {
  Color.R = RestColor.R;
  Color.G = RestColor.G;
  Color.B = RestColor.B;
  // Alpha only drops near the end of life: Life 25 gives 0.5, and Life 50 or more keeps the
  // current alpha.
  if (Life < FadeSpan) Color.A = static_cast<float>(Life / double(FadeSpan));
}
