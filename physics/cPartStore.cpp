#include "physics/cPartStore.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {
// Where each TMoveComp lies inside a TMoveInfo.
constexpr size_t Offsets[mcCount] = {
    offsetof(TMoveInfo, Speed) + offsetof(TVertex, X),  offsetof(TMoveInfo, Speed) + offsetof(TVertex, Y),
    offsetof(TMoveInfo, Speed) + offsetof(TVertex, Z),  offsetof(TMoveInfo, Accel) + offsetof(TVertex, X),
    offsetof(TMoveInfo, Accel) + offsetof(TVertex, Y),  offsetof(TMoveInfo, Accel) + offsetof(TVertex, Z),
    offsetof(TMoveInfo, CurPos) + offsetof(TVertex, X), offsetof(TMoveInfo, CurPos) + offsetof(TVertex, Y),
    offsetof(TMoveInfo, CurPos) + offsetof(TVertex, Z), offsetof(TMoveInfo, BakSpd) + offsetof(TVertex, X),
    offsetof(TMoveInfo, BakSpd) + offsetof(TVertex, Y), offsetof(TMoveInfo, BakSpd) + offsetof(TVertex, Z),
    offsetof(TMoveInfo, Dir) + offsetof(TVertex, X),    offsetof(TMoveInfo, Dir) + offsetof(TVertex, Y),
    offsetof(TMoveInfo, Dir) + offsetof(TVertex, Z),    offsetof(TMoveInfo, Stp)};

double Comp(const TMoveInfo& M, int C) {
  double v;
  std::memcpy(&v, reinterpret_cast<const char*>(&M) + Offsets[C], sizeof v);
  return v;
}

void SetComp(TMoveInfo& M, int C, double V) {
  std::memcpy(reinterpret_cast<char*>(&M) + Offsets[C], &V, sizeof V);
}

// Moves the elements of the live particles to the front, in order, and cuts the rest to
// Count; those before First are kept where they are. Only the elements for which Copy(index)
// holds are copied: the others keep their slot but hold nothing worth reading.
template <class T, class A, class C>
void KeepLive(TBigArray<T>& Items, size_t First, size_t Count, A Alive, C Copy) {
  size_t to = First;
  for (size_t from = First; from < Items.size(); ++from) {
    if (!Alive(from)) continue;
    if (Copy(from)) Items[to] = Items[from];
    ++to;
  }
  Items.resize(Count);
}

// Grows Items by N elements written by Value(k), one pass, nothing written twice.
template <class T, class F>
void AppendEach(TBigArray<T>& Items, size_t N, F Value) {
  const size_t at = Items.size();
  Items.resize(at + N);
  T* to = Items.data() + at;
  for (size_t k = 0; k < N; ++k) to[k] = Value(k);
}
}  // namespace

TParticle cPartStore::Get(size_t I) const {
  TParticle p;
  p.Def = Def[I];
  p.Move.Life = Life[I];
  for (int c = 0; c < mcAlways; ++c) SetComp(p.Move, c, Move[c][I]);
  if (OwnStep[I]) {
    for (int c = mcAlways; c < mcCount; ++c) SetComp(p.Move, c, Move[c][I]);
  } else {
    const TStepShape s = StepShape(p.Move.BakSpd, FStepDt);
    p.Move.Dir = s.Dir;
    p.Move.Stp = s.Stp;
  }
  return p;
}

void cPartStore::Set(size_t I, const TParticle& P) {
  Def[I] = P.Def;
  Life[I] = P.Move.Life;
  for (int c = 0; c < mcCount; ++c) Move[c][I] = Comp(P.Move, c);
  OwnStep[I] = 1;
}

void cPartStore::PutAtRest(size_t I, TVertex Hit, double Stp) {
  const double at[mcCount] = {0, 0, 0, Move[mcAccelX][I], Move[mcAccelY][I], Move[mcAccelZ][I],
                              Hit.X, Hit.Y, Hit.Z, 0, 0, 0, 0, 0, 0, Stp};
  for (int c = 0; c < mcCount; ++c) Move[c][I] = at[c];
  OwnStep[I] = 1;
}

size_t cPartStore::Capacity() const {
  size_t least = std::min({Life.capacity(), Def.capacity(), OwnStep.capacity()});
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
  OwnStep.reserve(room);
  for (auto& comp : Move) comp.reserve(room);
}

void cPartStore::Append(const TParticle* P, size_t N) {
  AppendEach(Def, N, [P](size_t k) { return P[k].Def; });
  AppendEach(Life, N, [P](size_t k) { return P[k].Move.Life; });
  AppendEach(OwnStep, N, [](size_t) { return uint8_t{1}; });
  for (int c = 0; c < mcCount; ++c) AppendEach(Move[c], N, [P, c](size_t k) { return Comp(P[k].Move, c); });
}

void cPartStore::RemoveDead() {
  const auto dead = std::find(Life.begin(), Life.end(), uint16_t{0});
  if (dead == Life.end()) return;
  const size_t first = static_cast<size_t>(dead - Life.begin());
  const size_t live = first + static_cast<size_t>(std::count_if(dead, Life.end(), [](uint16_t l) { return l > 0; }));
  const auto alive = [this](size_t i) { return Life[i] > 0; };
  const auto all = [](size_t) { return true; };
  const auto owned = [this](size_t i) { return OwnStep[i] != 0; };
  KeepLive(Def, first, live, alive, all);
  // Step values not owned were never written: their slots move along, their contents do not.
  for (int c = 0; c < mcCount; ++c)
    if (c < mcAlways)
      KeepLive(Move[c], first, live, alive, all);
    else
      KeepLive(Move[c], first, live, alive, owned);
  KeepLive(OwnStep, first, live, alive, all);  // after the step values: they read it
  KeepLive(Life, first, live, alive, all);     // last: the others read it
}

void cPartStore::Clear() {
  Life.clear();
  Def.clear();
  OwnStep.clear();
  for (auto& comp : Move) comp.clear();
}

void cPartStore::SetStepDt(double Dt) {
  if (Dt == FStepDt) return;
  for (size_t i = 0; i < Count(); ++i)
    if (!OwnStep[i]) Set(i, Get(i));
  FStepDt = Dt;
}
