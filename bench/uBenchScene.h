// What the particle benchmarks share: the room, the burst they time, the median they report.
#pragma once

#include <vector>

#include "physics/cPartics.h"
#include "physics/cPlanes.h"

// The room's quads, built once.
const cPlaneMan& Room();
// Demonstration preset 2 (a burst standing still beside the cube) scaled to N particles,
// living long enough that none dies while timed.
TEffDef Burst(float N);
double Median(std::vector<double> Values);
