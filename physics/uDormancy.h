// Dormancy: a particle lying on a quad that will repeat one two-tick cycle for good (see
// cPartStore) is marked dormant, and its tick then only counts its life down. These are the
// block-level helpers the stepping loop (cPartStepper) uses around the kernels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "physics/cPartStore.h"
#include "physics/cPlanes.h"

// A dormant particle is woken when its life comes this low: from FadeSpan on, each rest
// changes its colour.
constexpr uint16_t WakeLife = FadeSpan + 1;
// A block with at most one awake particle in this many steps them alone. Looking up the
// known steps touches every particle of a block, dormant ones included: from half of them
// dormant on, copying the awake ones aside and integrating them costs less.
constexpr size_t FewAwake = 2;

// Wakes the dormant particles Begin..End-1 (at most StepBlock: counted in 16 bits) whose life has come down to
// WakeLife, and returns how many of them all are alive and awake.
size_t WakeDue(cPartStore& S, size_t Begin, size_t End);
// Asks the memory for what stepping the few awake particles of Begin..End-1 reads and writes:
// among dormant neighbours, their slots are not in the cache.
void PrefetchAwake(const cPartStore& S, size_t Begin, size_t End);
// The tick of particles none of which is awake: the live ones only age.
void AgeOnly(cPartStore& S, size_t Begin, size_t End);
