#include "physics/cPartStore.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {
// Where each TMoveComp lies inside a TMoveInfo.
constexpr size_t Offsets[mcCount] = {
    offsetof(TMoveInfo, Speed) + offsetof(TVertex, X),  offsetof(TMoveInfo, Speed) + offsetof(TVertex, Y),
    offsetof(TMoveInfo, Speed) + offsetof(TVertex, Z),  offsetof(TMoveInfo, Dir) + offsetof(TVertex, X),
    offsetof(TMoveInfo, Dir) + offsetof(TVertex, Y),    offsetof(TMoveInfo, Dir) + offsetof(TVertex, Z),
    offsetof(TMoveInfo, Stp),                           offsetof(TMoveInfo, Accel) + offsetof(TVertex, X),
    offsetof(TMoveInfo, Accel) + offsetof(TVertex, Y),  offsetof(TMoveInfo, Accel) + offsetof(TVertex, Z),
    offsetof(TMoveInfo, CurPos) + offsetof(TVertex, X), offsetof(TMoveInfo, CurPos) + offsetof(TVertex, Y),
    offsetof(TMoveInfo, CurPos) + offsetof(TVertex, Z), offsetof(TMoveInfo, BakSpd) + offsetof(TVertex, X),
    offsetof(TMoveInfo, BakSpd) + offsetof(TVertex, Y), offsetof(TMoveInfo, BakSpd) + offsetof(TVertex, Z)};

double Comp(const TMoveInfo& M, int C) {
  double v;
  std::memcpy(&v, reinterpret_cast<const char*>(&M) + Offsets[C], sizeof v);
  return v;
}

void SetComp(TMoveInfo& M, int C, double V) {
  std::memcpy(reinterpret_cast<char*>(&M) + Offsets[C], &V, sizeof V);
}

// Moves the elements whose Keep flag is set to the front, in order, and cuts the rest.
template <class T>
void KeepWhere(std::vector<T>& Items, const std::vector<uint16_t>& Life, size_t FirstDead) {
  size_t to = FirstDead;
  for (size_t from = FirstDead; from < Items.size(); ++from)
    if (Life[from] > 0) Items[to++] = Items[from];
  Items.resize(to);
}
}  // namespace

TParticle cPartStore::Get(size_t I) const {
  TParticle p;
  p.Def = Def[I];
  p.Move.Life = Life[I];
  for (int c = 0; c < mcCount; ++c) SetComp(p.Move, c, Move[c][I]);
  return p;
}

void cPartStore::Set(size_t I, const TParticle& P) {
  Def[I] = P.Def;
  Life[I] = P.Move.Life;
  for (int c = 0; c < mcCount; ++c) Move[c][I] = Comp(P.Move, c);
}

size_t cPartStore::Capacity() const {
  size_t least = std::min(Life.capacity(), Def.capacity());
  for (const auto& comp : Move) least = std::min(least, comp.capacity());
  return least;
}

void cPartStore::Reserve(size_t N) {
  const size_t need = Count() + N;
  if (need <= Capacity()) return;
  const size_t room = std::max(need, 2 * Capacity());
  // Each vector keeps its contents if its own reservation fails, so a failure part way
  // leaves some arrays larger, never a particle lost.
  Life.reserve(room);
  Def.reserve(room);
  for (auto& comp : Move) comp.reserve(room);
}

void cPartStore::Append(const TParticle* P, size_t N) {
  for (size_t k = 0; k < N; ++k) {
    Def.push_back(P[k].Def);
    Life.push_back(P[k].Move.Life);
  }
  for (int c = 0; c < mcCount; ++c)
    for (size_t k = 0; k < N; ++k) Move[c].push_back(Comp(P[k].Move, c));
}

void cPartStore::RemoveDead() {
  const auto dead = std::find(Life.begin(), Life.end(), uint16_t{0});
  if (dead == Life.end()) return;
  const size_t first = static_cast<size_t>(dead - Life.begin());
  KeepWhere(Def, Life, first);
  for (auto& comp : Move) KeepWhere(comp, Life, first);
  KeepWhere(Life, Life, first);  // last: the others read it
}

void cPartStore::Clear() {
  Life.clear();
  Def.clear();
  for (auto& comp : Move) comp.clear();
}
