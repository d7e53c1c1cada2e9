/*
 * Works out the two velocities a resting particle repeats, compares them across ticks, and
 * flattens the quads' geometry into one list. KnownSteps starts from zero velocity and integrates
 * twice with the shared acceleration and tick length, each step's new speed becoming the next
 * step's velocity. SameSteps and a comparison of QuadShapes lists tell whether earlier known steps
 * still hold.
 */
#include "physics/uKnownSteps.h"

#include <bit>
#include <cstring>

TKnownSteps KnownSteps(const cPartStore& S, const cPlaneMan& Planes) {
  TKnownSteps known;
  // With per-particle acceleration, the result depends on more than the velocity, so On stays
  // false.
  if (!S.AccelShared()) return known;
  known.On = true;
  TVertex v{};  // as PutAtRest leaves it
  for (TKnownStep& step : known.Step) {
    const TStepOf s = Integrate(Lanes(v), Lanes(S.SharedAccel()), S.StepDt());
    // The key is the velocity's bits, so -0.0 and +0.0 give different keys.
    step.Key[0] = std::bit_cast<uint64_t>(v.X);
    step.Key[1] = std::bit_cast<uint64_t>(v.Y);
    step.Key[2] = std::bit_cast<uint64_t>(v.Z);
    step.Speed = Vertex(s.Speed);
    step.D = Vertex(s.D), step.Dir = Vertex(s.Dir), step.Stp = s.Stp;
    step.Quads = FacingQuads(Planes, step.Dir);
    v = step.Speed;
  }
  return known;
}

bool SameSteps(const TKnownSteps& A, const TKnownSteps& B) {
  if (A.On != B.On) return false;
  for (int i = 0; i < 2; ++i) {
    const TKnownStep &a = A.Step[i], &b = B.Step[i];
    // Compared as bytes rather than as doubles, so a NaN field equals itself and -0.0 differs from
    // +0.0.
    const auto same = [](TVertex U, TVertex V) { return std::memcmp(&U, &V, sizeof U) == 0; };
    if (std::memcmp(a.Key, b.Key, sizeof a.Key) != 0 || !same(a.Speed, b.Speed) || !same(a.D, b.D) ||
        !same(a.Dir, b.Dir) || std::bit_cast<uint64_t>(a.Stp) != std::bit_cast<uint64_t>(b.Stp) ||
        a.Quads != b.Quads)
      return false;
  }
  return true;
}

std::vector<double> QuadShapes(const cPlaneMan& Planes) {
  std::vector<double> shapes;
  for (const TPlane4& q : Planes.Planes) {
    std::vector<TVertex> all{q.Point, q.Normal};
    all.insert(all.end(), q.Points.begin(), q.Points.end());
    all.insert(all.end(), q.Sides.begin(), q.Sides.end());
    for (const TVertex& v : all) shapes.insert(shapes.end(), {v.X, v.Y, v.Z});
  }
  return shapes;
}
