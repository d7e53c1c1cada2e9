// The collision quads particles bounce off, and the response to crossing one.
// Quads are one-sided: only motion against a quad's front normal collides. They are written
// once before the simulation starts and only read afterwards, so the test needs no lock.
#pragma once

#include <array>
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

// Crossing test of one quad along the step that ended at CurPos in direction Dir.
// T is the signed distance along Dir from CurPos to the plane (negative: behind CurPos);
// only crossings with MinT < T <= PlaneEps count. Hit is the crossing point pulled back by
// PlaneEps toward where the particle came from; Front tells whether the motion was against
// the normal. A hit within PlaneEps outside an edge still counts as inside.
bool IntersectPlane4(const TPlane4& Plane, TVertex CurPos, TVertex Dir, double MinT, double& T,
                     TVertex& Hit, bool& Front);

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
  void CheckCollision(TDefInfo& Def, TMoveInfo& Move) const;

  // Slots never filled have a zero normal and never collide.
  std::array<TPlane4, PlaneCount> Planes{};
};

// The program's plane manager; set by the scene, read by the particle manager.
extern cPlaneMan* PlaneMan;
