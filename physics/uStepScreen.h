// The screen: which quads each step of a run may cross, so that the collision code runs only
// against those.
//
// The plain statement is MayCross (physics/cPlanes.h): a quad is left out of a step's set
// only where it is false. The loops here compute it for a run of steps, quad by quad, with
// the same comparisons on the same values (a term known to be zero left out, which changes
// at most a zero's sign), and leave a quad out of a whole run only where NoneMayCount proves
// it for the run's extent. Inline, for the kernels built per instruction set.
#pragma once

#include <cstddef>
#include <cstdint>

#include "physics/cPlanes.h"
#include "physics/uStepStages.h"

// A set of quads as the screen makes it, one bit per slot: as wide as a double, so that a
// comparison's result needs no narrowing on its way into the set.
using TQuadSet = uint64_t;

// MayCross's Den for a quad: along its axis when its normal is one (NormalAxis), else in full.
SF_STEP_INLINE double ScreenDen(const TPlane4& Plane, int Axis, double DirX, double DirY, double DirZ) {
  const TVertex& n = Plane.Normal;
  switch (Axis) {
    case 0: return n.X * DirX;
    case 1: return n.Y * DirY;
    case 2: return n.Z * DirZ;
    default: return DirX * n.X + DirY * n.Y + DirZ * n.Z;
  }
}

// The quads a step in direction Dir moves against: whatever the position, MayCount lets no
// other through (its first test, on Den alone).
uint32_t FacingQuads(const cPlaneMan& Planes, TVertex Dir);

// The extents Keys holds along the three axes (of at least one step). False when one of
// them is not finite.
SF_STEP_INLINE bool RunExtent(const TRunKeys& Keys, TStepExtent (&Extent3)[3]) {
  double stpLo, stpHi;
  bool finite = Keys.Stp.Get(stpLo, stpHi);
  for (int axis = 0; axis < 3; ++axis) {
    TStepExtent& e = Extent3[axis];
    finite &= Keys.Pos[axis].Get(e.Lo, e.Hi);
    e.StpLo = stpLo, e.StpHi = stpHi;
  }
  return finite;
}

// Adds Bit to Screen[k] where MayCross holds for quad Plane and step k of R, the quad's normal
// having no zero component or one (the panel's). A term with a zero factor is a zero or a NaN:
// leaving it out of Den and Num changes at most a zero's sign, which no comparison of MayCount
// sees, or turns a NaN into a number, and a NaN crossing never counts whatever the screen.
SF_STEP_INLINE void ScreenSlanted(const TPlane4& Plane, const TMoveRun& R, size_t N, TQuadSet Bit,
                                  TQuadSet* Screen) {
  const double n[3] = {Plane.Normal.X, Plane.Normal.Y, Plane.Normal.Z};
  const int zero = n[0] == 0 ? 0 : n[1] == 0 ? 1 : n[2] == 0 ? 2 : -1;
  if (zero < 0) {
    const double *px = R.Px, *py = R.Py, *pz = R.Pz, *dx = R.DirX, *dy = R.DirY, *dz = R.DirZ;
    const double* stp = R.Stp;
#pragma GCC ivdep
    for (size_t k = 0; k < N; ++k)
      Screen[k] |= MayCross(Plane, px[k], py[k], pz[k], dx[k], dy[k], dz[k], stp[k]) ? Bit : 0;
    return;
  }
  const double at[3] = {Plane.Point.X, Plane.Point.Y, Plane.Point.Z};
  const double* pos[3] = {R.Px, R.Py, R.Pz};
  const double* dir[3] = {R.DirX, R.DirY, R.DirZ};
  const int a = (zero + 1) % 3, b = (zero + 2) % 3;  // sums in either order are the same bits
  const double na = n[a], nb = n[b], atA = at[a], atB = at[b];
  const double *pa = pos[a], *pb = pos[b], *da = dir[a], *db = dir[b], *stp = R.Stp;
#pragma GCC ivdep
  for (size_t k = 0; k < N; ++k)
    Screen[k] |= MayCount(da[k] * na + db[k] * nb, na * (atA - pa[k]) + nb * (atB - pb[k]), stp[k]) ? Bit : 0;
}

// Adds Bit to Screen[k] where MayCross holds for a quad whose normal is Sign along axis
// Axis (NormalAxis), at At along it, and the step ending at P[k] with direction D[k] along
// that axis. The sign taken out of the loop: negating is exact, and P - At is -(At - P) but
// for a zero's sign.
SF_STEP_INLINE void ScreenAxis(double Sign, double At, const double* P, const double* D, const double* Stp,
                               size_t N, TQuadSet Bit, TQuadSet* Screen) {
  if (Sign > 0) {
#pragma GCC ivdep
    for (size_t k = 0; k < N; ++k) Screen[k] |= MayCount(D[k], At - P[k], Stp[k]) ? Bit : 0;
  } else {
#pragma GCC ivdep
    for (size_t k = 0; k < N; ++k) Screen[k] |= MayCount(-D[k], P[k] - At, Stp[k]) ? Bit : 0;
  }
}

// Screens the steps of the first N particles of R against the quads in Quads: bit q of
// Screen[k] is MayCross for quad q, and clear for the quads left out. A quad along an axis
// that no step of the run may count is left out for the whole run (NoneMayCount).
SF_STEP_INLINE void ScreenRun(const cPlaneMan& Planes, uint32_t Quads, const TMoveRun& R, size_t N,
                              const TRunKeys& Keys, TQuadSet* Screen) {
  for (size_t k = 0; k < N; ++k) Screen[k] = 0;
  if (N == 0) return;
  TStepExtent extent[3];
  const bool finite = RunExtent(Keys, extent);
  const double* pos[3] = {R.Px, R.Py, R.Pz};
  const double* dir[3] = {R.DirX, R.DirY, R.DirZ};
  for (int q = 0; q < PlaneCount; ++q) {
    if (!(Quads >> q & 1)) continue;
    const TPlane4& plane = Planes.Planes[q];
    const int axis = NormalAxis(plane);
    const TQuadSet bit = TQuadSet{1} << q;
    if (axis < 0) {
      ScreenSlanted(plane, R, N, bit, Screen);
      continue;
    }
    const double sign = axis == 0 ? plane.Normal.X : axis == 1 ? plane.Normal.Y : plane.Normal.Z;
    const double atPlane = axis == 0 ? plane.Point.X : axis == 1 ? plane.Point.Y : plane.Point.Z;
    if (finite && NoneMayCount(sign, atPlane, extent[axis])) continue;
    ScreenAxis(sign, atPlane, pos[axis], dir[axis], R.Stp, N, bit, Screen);
  }
}
