// The particles of the running effect, stored component by component in birth order.
//
// Index i is the i-th particle born among those still stored. Stepping walks each component
// as one contiguous array (what lets the tick step several particles per instruction and
// stream through memory); RemoveDead closes the gaps of dead particles without changing the
// order of the others. Not thread-safe: the particle manager guards it with its lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/uTypes.h"

struct TParticle {
  TDefInfo Def;
  TMoveInfo Move;
};

// The double components of a TMoveInfo, one array each.
enum TMoveComp : int {
  mcSpeedX, mcSpeedY, mcSpeedZ,
  mcDirX, mcDirY, mcDirZ,
  mcStp,
  mcAccelX, mcAccelY, mcAccelZ,
  mcPosX, mcPosY, mcPosZ,
  mcBakX, mcBakY, mcBakZ,
  mcCount
};

class cPartStore {
 public:
  // Bytes one stored particle takes.
  static constexpr size_t BytesEach = mcCount * sizeof(double) + sizeof(uint16_t) + sizeof(TDefInfo);

  size_t Count() const { return Life.size(); }
  bool Empty() const { return Life.empty(); }
  // Particles that fit without a new allocation (the least over all arrays).
  size_t Capacity() const;
  TParticle Get(size_t I) const;
  void Set(size_t I, const TParticle& P);

  // Makes room for N more particles, growing at least geometrically. Throws std::bad_alloc
  // when the memory cannot be had; the stored particles stay as they were.
  void Reserve(size_t N);
  // Appends P[0..N-1] in order; call Reserve(N) first, then appending cannot fail.
  void Append(const TParticle* P, size_t N);
  // Drops every particle whose Life is 0, keeping the others in order.
  void RemoveDead();
  void Clear();

  // The arrays, for the stepping loop: all have Count() elements.
  std::vector<uint16_t> Life;
  std::array<std::vector<double>, mcCount> Move;
  std::vector<TDefInfo> Def;
};
