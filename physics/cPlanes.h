// The collision quads particles bounce off, and the response to crossing one.
// Quads are one-sided: only motion against a quad's front normal collides. They are written
// once before the simulation starts and only read afterwards, so the test needs no lock.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "core/uTypes.h"

// One collision quad.
struct TPlane4 {
  TVertex Point;                 // any point of the quad's plane
  TVertex Normal;                // unit normal of the front face
  std::array<TVertex, 4> Points;  // corners, in order around the quad
  // For each i: unit vector in the plane, perpendicular to the edge Points[i] ->
  // Points[(i+1) % 4], pointing into the quad.
  std::array<TVertex, 4> Sides;
  std::string Name;              // label only
};

constexpr double PlaneEps = 1e-8;            // tolerance of every test, start of the best T
constexpr double StopSpeed = 0.075;          // bounce speed at or below which a particle rests
constexpr TGlColor RestColor{0.5f, 1.0f, 1.0f, 1.0f};  // A is not used: resting keeps alpha
constexpr int FadeSpan = 50;                 // a resting particle fades over its last ticks

constexpr int PlaneCount = 10;
constexpr uint32_t AllPlanes = (1u << PlaneCount) - 1;  // a set of quads, one bit per slot

// Crossing test of one quad along the step that ended at CurPos in direction Dir.
// T is the signed distance along Dir from CurPos to the plane (negative: behind CurPos);
// only crossings with MinT < T <= PlaneEps count. Hit is the crossing point pulled back by
// PlaneEps toward where the particle came from; Front tells whether the motion was against
// the normal. A hit within PlaneEps outside an edge still counts as inside.
bool IntersectPlane4(const TPlane4& Plane, TVertex CurPos, TVertex Dir, double MinT, double& T,
                     TVertex& Hit, bool& Front);

// Cheap guard in front of IntersectPlane4: false only when the quad provably yields no counted
// crossing (Front with MinT < T <= PlaneEps) for a step of length Stp, given Den = Dir . Normal
// and Num = Normal . (Point - CurPos) as IntersectPlane4 computes them. It replaces the
// division T = Num / Den by products with margins:
//  - Den >= -PlaneEps: not a front-face crossing, exactly IntersectPlane4's own test;
//  - Num < Den * 2e-8 (Den < 0): the quotient is at least 2e-8 (1 - 2^-52) before rounding,
//    so the rounded T lies above PlaneEps;
//  - Num > (Stp * -Den) * (1 + 1e-6), the product a positive normal number: the quotient
//    lies below -Stp before rounding, and rounding keeps it at or below MinT = -Stp.
// Whatever else (NaN included) is kept for the exact test. Branch-free, so that a loop over
// many particles vectorises; its comparisons give the same answers whatever the vector width.
inline bool MayCount(double Den, double Num, double Stp) {
  const double behind = (Stp * -Den) * (1 + 1e-6);
  const bool inFront = Num < Den * (2 * PlaneEps);
  const bool pastStart = (Stp * -Den > 1e-300) & (Num > behind);
  return (Den < -PlaneEps) & !inFront & !pastStart;
}

// Where a run of steps ends along one axis and how long the steps are, at the extremes; all
// finite.
struct TStepExtent {
  double Lo, Hi, StpLo, StpHi;
};

// The lowest and highest of the values added, kept as their bits taken as an integer in the
// value's order: integer minima and maxima may be taken in any order, so a loop that adds
// values vectorises, and extents gathered apart may be merged. In that order the infinities
// bound the finite values, and NaN lie beyond them (below -inf with the sign bit set, above
// +inf without), so the extremes tell both.
struct TExtentKeys {
  int64_t Lo = INT64_MAX, Hi = INT64_MIN;

  // For a negative value the magnitude bits count the wrong way: flipping them orders it.
  // Flipping twice restores them, so the same map turns keys back into values.
  static int64_t Key(int64_t Bits) { return Bits ^ ((Bits >> 63) & INT64_MAX); }
  void Add(double V) {
    const int64_t x = Key(std::bit_cast<int64_t>(V));
    Lo = std::min(Lo, x);
    Hi = std::max(Hi, x);
  }
  void Add(const TExtentKeys& Other) {
    Lo = std::min(Lo, Other.Lo);
    Hi = std::max(Hi, Other.Hi);
  }
  // The extremes as values, once at least one was added; false when one of them is an
  // infinity or a NaN (Lo and Hi then mean nothing).
  bool Get(double& LoValue, double& HiValue) const {
    constexpr double Inf = std::numeric_limits<double>::infinity();
    LoValue = std::bit_cast<double>(Key(Lo));
    HiValue = std::bit_cast<double>(Key(Hi));
    return Lo > Key(std::bit_cast<int64_t>(-Inf)) && Hi < Key(std::bit_cast<int64_t>(Inf));
  }
};

// The extent of V[0..N-1].
inline __attribute__((always_inline)) TExtentKeys ExtentOf(const double* V, size_t N) {
  TExtentKeys keys;
  for (size_t k = 0; k < N; ++k) keys.Add(V[k]);
  return keys;
}

// Whether MayCount is false for every step of a run with extent E along the axis of a quad
// whose normal is Sign (+1 or -1) along that axis (NormalAxis), its Point at At: then the
// quad need not be screened for that run. The screen computes Num = Sign * (At - Pos), which
// rounding keeps monotone in Pos, so the run's Num lie between the values at Lo and Hi; and
// |Den| = |Dir[axis]| is at most 1 + 2^-49 for a unit Dir as VecNormalize rounds it (zero
// directions have Den = 0 and never count). MayCount is false when Den >= -PlaneEps, else:
//  - every Num below -2.0001e-8 lies below Den * 2e-8, which rounds to at least -2.00001e-8;
//  - every Num above 1.00001 * StpHi lies above behind = (Stp * -Den) * (1 + 1e-6), which
//    rounds to at most StpHi * (1 + 1e-6 + 2^-48); and with StpLo above 1e-290, Stp * -Den
//    exceeds 1e-300, so pastStart holds.
inline bool NoneMayCount(double Sign, double At, const TStepExtent& E) {
  const double numAtLo = Sign * (At - E.Lo), numAtHi = Sign * (At - E.Hi);
  const double numLo = std::min(numAtLo, numAtHi), numHi = std::max(numAtLo, numAtHi);
  const bool allInFront = numHi < -2.0001e-8;
  const bool allPast = E.StpLo > 1e-290 && numLo > 1.00001 * E.StpHi;
  return allInFront || allPast;
}

// MayCount for a quad and a step ending at Pos in direction Dir, with IntersectPlane4's own
// arithmetic for Den and Num.
inline bool MayCross(const TPlane4& Plane, double PosX, double PosY, double PosZ, double DirX,
                     double DirY, double DirZ, double Stp) {
  const TVertex& n = Plane.Normal;
  const double den = DirX * n.X + DirY * n.Y + DirZ * n.Z;
  const double num = n.X * (Plane.Point.X - PosX) + n.Y * (Plane.Point.Y - PosY) +
                     n.Z * (Plane.Point.Z - PosZ);
  return MayCount(den, num, Stp);
}

// Whether FirstCrossing counts a crossing of Plane by the step (ending at CurPos in direction
// Dir, of length Stp) when Plane is its only candidate; T and Hit as IntersectPlane4 gives
// them. The same operations in the same order, so the same bits, but branch-free (a quotient
// or a point that does not count is computed and then ignored), so that a loop over many
// steps vectorises. NaN anywhere never counts, as in FirstCrossing.
inline bool CountsAlone(const TPlane4& Plane, TVertex CurPos, TVertex Dir, double Stp, double& T,
                        TVertex& Hit) {
  const double den = VecDot(Dir, Plane.Normal);
  T = VecDot(Plane.Normal, VecSub(Plane.Point, CurPos)) / den;
  Hit = VecAdd(CurPos, VecScale(Dir, T - PlaneEps));
  bool inside = true;
  for (int i = 0; i < 4; ++i)
    inside &= !(VecDot(VecSub(Plane.Points[i], Hit), Plane.Sides[i]) >= PlaneEps);
  return (den < -PlaneEps) & (T <= PlaneEps) & !(T <= -Stp) & inside;
}

// The motion a bounce gives a particle: off a quad with normal N, crossed at T (Hit, the
// crossing point) with velocity BakSpd of length S, with the particle's bounce and grip
// factors. Inline and branch-free, so that the bounces of many particles can be worked out
// side by side with the very arithmetic of one.
struct TBounced {
  TVertex Dir, Speed, Pos;
  double Stp;
};
inline TBounced BounceMotion(TVertex N, TVertex BakSpd, double S, double Bounce, double Grip, double T,
                             TVertex Hit) {
  const TVertex u = VecNormalizeBy(BakSpd, S);
  const double d = VecDot(N, VecNegate(u));
  const TVertex r = VecAdd(VecScale(N, 2 * d * Grip), u);
  TBounced b;
  b.Dir = VecNormalize(r);
  b.Speed = VecScale(b.Dir, S * Bounce);
  b.Stp = -T;  // what is left of the step beyond the crossing
  b.Pos = VecAdd(Hit, VecScale(b.Dir, b.Stp));
  return b;
}

// For a quad whose normal is +-1 along one axis and exactly 0 along the others: that axis
// (0, 1, 2), else -1. For such a quad Den and Num reduce to Normal[axis] * Dir[axis] and
// Normal[axis] * (Point[axis] - Pos[axis]): the zero terms change at most the sign of a zero
// result, which no comparison of MayCount sees (and a position that makes a zero term NaN
// makes IntersectPlane4's T NaN, never counted).
int NormalAxis(const TPlane4& Plane);

class cPlaneMan {
 public:
  cPlaneMan() = default;
  virtual ~cPlaneMan() = default;

  // Stores an unchanged copy: the caller supplies Normal and Sides as unit vectors.
  // Index must lie in 0..PlaneCount-1.
  void AddPlane(int Index, const TPlane4& Plane4);

  // Resolves the crossing of the particle's last step (CurPos after the step, Dir its unit
  // direction, Stp its length, BakSpd the velocity that made it): moves the particle back
  // to the first front-face crossing and either bounces it (and tests the remainder of the
  // step again) or puts it to rest there in the rest colour.
  // Candidates may leave out quads that MayCross rules out for this step: they could not
  // count, so the result is the same as with all quads. The remainder after a bounce is
  // always tested against all quads.
  void CheckCollision(TDefInfo& Def, TMoveInfo& Move, uint32_t Candidates = AllPlanes) const;

  // CheckCollision in its two halves, for callers that hold the particle in pieces.
  // FirstCrossing: the slot of the first front-face crossing among Candidates of the step
  // (-1: none), with its T and its pulled-back crossing point.
  int FirstCrossing(TVertex CurPos, TVertex Dir, double Stp, uint32_t Candidates, double& BestT,
                    TVertex& BestHit) const;
  // Respond: what CheckCollision then makes of the particle.
  void Respond(TDefInfo& Def, TMoveInfo& Move, int Best, double BestT, TVertex BestHit) const;
  // Respond without its recursion: bounces the particle off quad Best (true: what is left of
  // its step may cross another quad, which Respond then checks against all), or puts it to
  // rest (false).
  bool Bounce(TDefInfo& Def, TMoveInfo& Move, int Best, double BestT, TVertex BestHit) const;
  // The quads MayCross keeps for a step ending at Pos: a set of candidates that leaves out no
  // quad that could count.
  uint32_t MayCrossAll(TVertex Pos, TVertex Dir, double Stp) const;

  // Slots never filled have a zero normal and never collide.
  std::array<TPlane4, PlaneCount> Planes{};
};

// Whether a particle that crossed a quad with velocity BakSpd bounces; otherwise it comes to
// rest: at the crossing point, with zero Speed, Dir and BakSpd, in the rest colour
// (TakeRestColor), its Stp left as it was.
inline bool BouncesAt(const TDefInfo& Def, double Speed) {  // Speed: VecLength(BakSpd)
  return Speed > StopSpeed && Def.BounceFactor > PlaneEps;
}
inline bool Bounces(const TDefInfo& Def, TVertex BakSpd) { return BouncesAt(Def, VecLength(BakSpd)); }
// The colour of a particle coming to rest with Life ticks left: the rest colour, fading
// over its last FadeSpan ticks.
void TakeRestColor(TGlColor& Color, uint16_t Life);

// The program's plane manager; set by the scene, read by the particle manager.
extern cPlaneMan* PlaneMan;
