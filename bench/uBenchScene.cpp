/*
 * Supplies what the particle benchmarks share: the room, built once on first call, a burst of N
 * particles, and the median of their timings.
 */
#include "bench/uBenchScene.h"

#include <algorithm>

#include "scene/uWork.h"

const cPlaneMan& Room() {
  static const cPlaneMan planes = [] {
    cPlaneMan p;
    AddRoomQuads(p);
    return p;
  }();
  return planes;
}

TEffDef Burst(float N) {
  TEffDef e;
  e.EffType = EffExplosion;
  e.IniPos = MakeVertex(230, 0, 240);
  e.ExploExpa = 2.0;
  e.ExploMode = false;
  e.PartSize = 1.0;
  e.PartNumber = N;
  e.PartLife = 60000;
  e.PartColor = {1, 1, 0.5f, 1};
  e.BounceFactor = 0.5;
  e.GripFactor = 0.8;
  return e;
}

double Median(std::vector<double> Values) {
  // Partially orders only up to the middle element, so with an even count the upper of the two
  // middle values is returned (four timings give the third smallest).
  std::nth_element(Values.begin(), Values.begin() + Values.size() / 2, Values.end());
  return Values[Values.size() / 2];
}
