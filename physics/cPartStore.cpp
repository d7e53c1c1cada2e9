/*
 * Keeps every particle's state as one array per component, in birth order. While all particles
 * share an acceleration or a Def, those arrays stay empty and the shared value stands in.
 * AdmitAccel and AdmitDef fill the arrays the first time a different value arrives. Births go
 * through Reserve, then Grow, then FillBorn. RemoveDead compacts each array in place, and dormant
 * particles get their wake step added back on Get and Wake.
 */
#include "physics/cPartStore.h"

#include "physics/cPlanes.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace {
// Where each TMoveComp lies inside a TMoveInfo.
constexpr size_t Offsets[mcCount] = {
    offsetof(TMoveInfo, Speed) + offsetof(TVertex, X),  offsetof(TMoveInfo, Speed) + offsetof(TVertex, Y),
    offsetof(TMoveInfo, Speed) + offsetof(TVertex, Z),  offsetof(TMoveInfo, Accel) + offsetof(TVertex, X),
    offsetof(TMoveInfo, Accel) + offsetof(TVertex, Y),  offsetof(TMoveInfo, Accel) + offsetof(TVertex, Z),
    offsetof(TMoveInfo, CurPos) + offsetof(TVertex, X), offsetof(TMoveInfo, CurPos) + offsetof(TVertex, Y),
    offsetof(TMoveInfo, CurPos) + offsetof(TVertex, Z)};

// Reads component C at its byte offset in M; C must be below mcCount.
double Comp(const TMoveInfo& M, int C) {
  double v;
  std::memcpy(&v, reinterpret_cast<const char*>(&M) + Offsets[C], sizeof v);
  return v;
}

void SetComp(TMoveInfo& M, int C, double V) {
  std::memcpy(reinterpret_cast<char*>(&M) + Offsets[C], &V, sizeof V);
}

// Moves the elements of the live particles to the front, in order, and cuts the rest to
// Count; those before First are kept where they are.
template <class T, class A>
void KeepLive(TBigArray<T>& Items, size_t First, size_t Count, A Alive) {
  // Every element before First is live, so the compaction starts there and leaves the front
  // untouched.
  size_t to = First;
  for (size_t from = First; from < Items.size(); ++from)
    if (Alive(from)) Items[to++] = Items[from];
  // Count is the number of live particles, so it equals where the compaction ended and the resize
  // only trims the tail.
  Items.resize(Count);
}

}  // namespace

// ccRest passes FadeSpan and ccFaded + L passes L, so code ccFaded + 3 gives TakeRestColor(Own,
// 3); ccOwn returns Own unchanged.
TGlColor ColourOf(TGlColor Own, uint8_t Code) {
  if (Code != ccOwn) TakeRestColor(Own, Code == ccRest ? uint16_t{FadeSpan} : uint16_t(Code - ccFaded));
  return Own;
}

TParticle cPartStore::Get(size_t I) const {
  TParticle p;
  p.Def = OwnDef(I);
  p.Def.Color = ColourAt(I);
  p.Move.Life = Life[I];
  for (int c = 0; c < mcCount; ++c)
    if (KeepsArray(c)) SetComp(p.Move, c, Move[c][I]);
  if (FAccelShared) p.Move.Accel = FSharedAccel;
  // A dormant particle's arrays hold its rest, so on its wake-step ticks the step is added here
  // without storing it.
  if (Dormant[I] && InWakeStep(I)) {
    const TAfterWakeStep w = AfterWakeStep(I);
    p.Move.Speed = w.Speed, p.Move.CurPos = w.CurPos;
  }
  return p;
}

void cPartStore::Set(size_t I, const TParticle& P) {
  // AdmitDef and AdmitAccel run before the writes so that any arrays they must fill exist and hold
  // the other particles' values first.
  Colour[I] = AdmitDef(P.Def);
  if (!FDefShared) Def[I] = P.Def;
  Life[I] = P.Move.Life;
  AdmitAccel(P.Move.Accel);
  for (int c = 0; c < mcCount; ++c)
    if (KeepsArray(c)) Move[c][I] = Comp(P.Move, c);
  // A particle written from outside has no proven cycle any more.
  Dormant[I] = 0;
}

void cPartStore::SetMotion(size_t I, const TMoveInfo& M) {
  // The acceleration is left alone: a bounce does not change it.
  for (int c : {mcSpeedX, mcSpeedY, mcSpeedZ, mcPosX, mcPosY, mcPosZ}) Move[c][I] = Comp(M, c);
}

void cPartStore::PutAtRest(size_t I, TVertex Hit) {
  Move[mcSpeedX][I] = Move[mcSpeedY][I] = Move[mcSpeedZ][I] = 0;
  Move[mcPosX][I] = Hit.X, Move[mcPosY][I] = Hit.Y, Move[mcPosZ][I] = Hit.Z;
}

size_t cPartStore::Capacity() const {
  size_t least = std::min({Life.capacity(), Colour.capacity(), Dormant.capacity(), Serial.capacity()});
  if (!FDefShared) least = std::min(least, Def.capacity());
  for (int c = 0; c < mcCount; ++c)
    if (KeepsArray(c)) least = std::min(least, Move[c].capacity());
  return least;
}

void cPartStore::Reserve(size_t N) {
  const size_t need = Count() + N;
  if (need <= Capacity()) return;
  // Example: with Count 1000, capacity 1200 and N 500, need is 1500, which exceeds 1200, so room
  // is max(1500, 2400) = 2400.
  const size_t room = std::max(need, 2 * Capacity());
  // Each vector keeps its contents if its own reservation fails, so a failure part way
  // leaves some arrays larger, never a particle lost.
  Life.reserve(room);
  if (!FDefShared) Def.reserve(room);
  Colour.reserve(room);
  Dormant.reserve(room);
  Serial.reserve(room);
  for (int c = 0; c < mcCount; ++c)
    if (KeepsArray(c)) Move[c].reserve(room);
}

namespace {
template <class T>
std::pair<void*, size_t> Room(TBigArray<T>& Items, size_t N) {
  // The bytes of already reserved room past the end, at most N elements; zero when the array is
  // full.
  return {Items.data() + Items.size(), std::min(N, Items.capacity() - Items.size()) * sizeof(T)};
}
}  // namespace

std::vector<std::pair<void*, size_t>> cPartStore::NextSlots(size_t N) {
  std::vector<std::pair<void*, size_t>> slots{Room(Life, N), Room(Colour, N), Room(Dormant, N), Room(Serial, N)};
  if (!FDefShared) slots.push_back(Room(Def, N));
  for (int c = 0; c < mcCount; ++c)
    if (KeepsArray(c)) slots.push_back(Room(Move[c], N));
  return slots;
}

size_t cPartStore::Grow(size_t N, const TParticle& Born) {
  // The first newborn of an empty store sets the shared acceleration, factors and Def, so a
  // uniform effect never fills those arrays.
  if (Empty()) {
    FAccelShared = true, FSharedAccel = Born.Move.Accel;
    FFactorsShared = true, FSharedFactors = {Born.Def.BounceFactor, Born.Def.GripFactor};
    FDefShared = true, FSharedDef = Born.Def;
  }
  AdmitAccel(Born.Move.Accel);
  FBornCode = AdmitDef(Born.Def);
  const size_t at = Count();
  if (!FDefShared) Def.resize(at + N);
  Life.resize(at + N);
  Colour.resize(at + N);
  Dormant.resize(at + N);
  Serial.resize(at + N);
  for (int c = 0; c < mcCount; ++c)
    if (KeepsArray(c)) Move[c].resize(at + N);
  // Wraps modulo 2^16, like the birth numbers.
  FNextSerial = static_cast<uint16_t>(FNextSerial + N);
  return at;
}

void cPartStore::FillBorn(size_t At, const TParticle& Born, const TVertex* Speeds, size_t N) {
  // Array after array, each a plain run of stores the compiler can widen.
  if (!FDefShared) std::fill_n(Def.data() + At, N, Born.Def);
  std::fill_n(Life.data() + At, N, Born.Move.Life);
  std::fill_n(Colour.data() + At, N, FBornCode);
  std::fill_n(Dormant.data() + At, N, uint8_t{0});
  // The last Grow's slots end the store and end its birth numbers.
  const auto first = static_cast<uint16_t>(FNextSerial - (Count() - At));
  for (size_t k = 0; k < N; ++k) Serial[At + k] = static_cast<uint16_t>(first + k);
  const TMoveInfo& m = Born.Move;
  for (int c : {mcPosX, mcPosY, mcPosZ, mcAccelX, mcAccelY, mcAccelZ})
    if (KeepsArray(c)) std::fill_n(Move[c].data() + At, N, Comp(m, c));
  const auto at = [this, At](int C) { return Move[C].data() + At; };
  double* const speed[3] = {at(mcSpeedX), at(mcSpeedY), at(mcSpeedZ)};
  // Axis by axis, so each inner loop writes one contiguous array.
  for (int a = 0; a < 3; ++a) {
    double* to = speed[a];
    for (size_t k = 0; k < N; ++k) to[k] = a == 0 ? Speeds[k].X : a == 1 ? Speeds[k].Y : Speeds[k].Z;
  }
}

void cPartStore::RemoveDead() {
  const auto dead = std::find(Life.begin(), Life.end(), uint16_t{0});
  if (dead == Life.end()) return;
  const size_t first = static_cast<size_t>(dead - Life.begin());
  // The live particles are the first dead one's index plus those alive after it.
  const size_t live =
      first + static_cast<size_t>(std::count_if(dead, Life.end(), [](uint16_t l) { return l > 0; }));
  const auto alive = [this](size_t i) { return Life[i] > 0; };
  if (!FDefShared) KeepLive(Def, first, live, alive);
  for (int c = 0; c < mcCount; ++c)
    if (KeepsArray(c)) KeepLive(Move[c], first, live, alive);
  KeepLive(Colour, first, live, alive);
  KeepLive(Dormant, first, live, alive);
  KeepLive(Serial, first, live, alive);
  KeepLive(Life, first, live, alive);  // last: the others read it
}

void cPartStore::AdmitAccel(TVertex Accel) {
  // The comparison is bitwise, so 0.0 and -0.0 count as different accelerations.
  if (!FAccelShared || std::memcmp(&Accel, &FSharedAccel, sizeof Accel) == 0) return;
  const double shared[3] = {FSharedAccel.X, FSharedAccel.Y, FSharedAccel.Z};
  for (int c = mcAccelX; c <= mcAccelZ; ++c) {
    // Reserving the full capacity keeps the Reserve-then-Grow promise that Grow allocates only
    // here.
    Move[c].reserve(Capacity());
    Move[c].assign(Count(), shared[c - mcAccelX]);
  }
  FAccelShared = false;
}

uint8_t cPartStore::AdmitDef(const TDefInfo& D) {
  const auto same = [](const auto& A, const auto& B) { return std::memcmp(&A, &B, sizeof A) == 0; };
  const bool sameFactors = same(TBounceFactors{D.BounceFactor, D.GripFactor}, FSharedFactors);
  // Tries every colour code; a Def that differs from the shared one only by a code's colour is
  // stored as that code.
  if (FDefShared && sameFactors && same(D.Size, FSharedDef.Size))
    for (int code = ccOwn; code < ccFaded + FadeSpan; ++code)
      if (same(D.Color, ColourOf(FSharedDef.Color, static_cast<uint8_t>(code)))) return static_cast<uint8_t>(code);
  if (FDefShared) {
    Def.reserve(Capacity());  // may throw: then nothing has changed
    Def.assign(Count(), FSharedDef);
    FDefShared = false;
  }
  // Once different factors have been admitted, sharing stays off until Clear.
  FFactorsShared &= sameFactors;
  return ccOwn;
}

void cPartStore::Clear() {
  // FTicks and FWakeStep are kept; the Dormant array is emptied with the rest.
  ForEachArray([](auto& Items) { Items.clear(); });
  FAccelShared = true;
  FFactorsShared = true;
  FDefShared = true;
  FNextSerial = 0;
}

void cPartStore::Release() {
  Clear();
  // Swapping with an empty array frees the capacity, which clear keeps.
  ForEachArray([](auto& Items) { std::remove_reference_t<decltype(Items)>().swap(Items); });
  BigTrim();
}

void cPartStore::SetWakeStep(const TWakeStep& Step) {
  // WakeAll must run before the assignment, since waking adds the old step the particles slept
  // under.
  if (std::memcmp(&Step, &FWakeStep, sizeof Step) != 0) WakeAll();
  FWakeStep = Step;
}

void cPartStore::Wake(size_t I) {
  if (!Dormant[I]) return;
  if (InWakeStep(I)) {
    const TAfterWakeStep w = AfterWakeStep(I);
    const auto put = [&](int C, TVertex V) { Move[C][I] = V.X, Move[C + 1][I] = V.Y, Move[C + 2][I] = V.Z; };
    put(mcSpeedX, w.Speed), put(mcPosX, w.CurPos);
  }
  // Cleared last, because InWakeStep and AfterWakeStep read this particle's dormant state.
  Dormant[I] = 0;
}

void cPartStore::WakeAll() {
  for (size_t i = 0; i < Count(); ++i)
    if (Dormant[i]) Wake(i);
}

size_t cPartStore::DormantCount() const {
  // Counts the nonzero entries, whatever their parity.
  return Count() - static_cast<size_t>(std::count(Dormant.begin(), Dormant.end(), uint8_t{0}));
}
