/*
 * Block-level dormancy helpers: WakeDue counts the live awake particles in one branch-free pass
 * and rescans only to wake sleepers whose life has fallen below WakeLife.
 */
#include "physics/uDormancy.h"

size_t WakeDue(cPartStore& S, size_t Begin, size_t End) {
  const uint16_t* life = S.Life.data();
  const uint8_t* dormant = S.Dormant.data();
  // Counted in narrow lanes, so that the loop runs many particles per instruction.
  uint16_t awake16 = 0, due = 0;
  for (size_t i = Begin; i < End; ++i) {
    const uint16_t asleep = dormant[i] != 0;
    due |= asleep & (life[i] < WakeLife);
    awake16 = static_cast<uint16_t>(awake16 + ((life[i] > 0) & !asleep));
  }
  size_t awake = awake16;
  if (!due) return awake;
  for (size_t i = Begin; i < End; ++i)
    if (dormant[i] && life[i] < WakeLife) {
      S.Wake(i);
      // The first pass left this particle out while it slept, so it is counted here once woken.
      awake += life[i] > 0;
    }
  return awake;
}

void PrefetchAwake(const cPartStore& S, size_t Begin, size_t End) {
  for (size_t i = Begin; i < End; ++i) {
    if (S.Life[i] == 0 || S.Dormant[i]) continue;
    for (const auto& comp : S.Move)
      if (!comp.empty()) __builtin_prefetch(comp.data() + i, 1);
    __builtin_prefetch(S.Colour.data() + i, 1);
  }
}

void AgeOnly(cPartStore& S, size_t Begin, size_t End) {
  uint16_t* life = S.Life.data();
  // Subtracting the comparison keeps dead particles at zero instead of wrapping around.
  for (size_t i = Begin; i < End; ++i) life[i] = static_cast<uint16_t>(life[i] - (life[i] > 0));
}
