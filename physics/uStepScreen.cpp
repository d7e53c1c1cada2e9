/*
 * Finds which quads a step direction moves against, one bit per quad.
 */
#include "physics/uStepScreen.h"

uint32_t FacingQuads(const cPlaneMan& Planes, TVertex Dir) {
  uint32_t quads = 0;
  for (int q = 0; q < PlaneCount; ++q) {
    const TPlane4& plane = Planes.Planes[q];
    // Bit q in a uint32_t needs PlaneCount at most 32.
    if (ScreenDen(plane, NormalAxis(plane), Dir.X, Dir.Y, Dir.Z) < -PlaneEps) quads |= 1u << q;
  }
  return quads;
}
