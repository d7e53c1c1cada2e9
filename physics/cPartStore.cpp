#include "physics/cPartStore.h"

#include <algorithm>

namespace {
// The addresses of a TMoveInfo's doubles, in TMoveComp order.
std::array<double*, mcCount> Fields(TMoveInfo& M) {
  return {&M.Speed.X, &M.Speed.Y, &M.Speed.Z, &M.Dir.X,    &M.Dir.Y,    &M.Dir.Z,
          &M.Stp,     &M.Accel.X, &M.Accel.Y, &M.Accel.Z,  &M.CurPos.X, &M.CurPos.Y,
          &M.CurPos.Z, &M.BakSpd.X, &M.BakSpd.Y, &M.BakSpd.Z};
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
  const auto f = Fields(p.Move);
  for (int c = 0; c < mcCount; ++c) *f[c] = Move[c][I];
  return p;
}

void cPartStore::Set(size_t I, const TParticle& P) {
  Def[I] = P.Def;
  Life[I] = P.Move.Life;
  TMoveInfo m = P.Move;
  const auto f = Fields(m);
  for (int c = 0; c < mcCount; ++c) Move[c][I] = *f[c];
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

void cPartStore::Append(const TParticle& P) {
  Def.push_back(P.Def);
  Life.push_back(P.Move.Life);
  TMoveInfo m = P.Move;
  const auto f = Fields(m);
  for (int c = 0; c < mcCount; ++c) Move[c].push_back(*f[c]);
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
