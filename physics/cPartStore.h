// The particles of the running effect, stored component by component in birth order.
//
// Index i is the i-th particle born among those still stored. Stepping walks each component
// as one contiguous array (what lets the tick step several particles per instruction and
// stream through memory); RemoveDead closes the gaps of dead particles without changing the
// order of the others. Not thread-safe: the particle manager guards it with its lock.
//
// Only what one tick hands the next is kept: speed, position, life, colour; and, for the
// drawing, a birth number. A step's
// direction, length and starting velocity (Dir, Stp, BakSpd) are made and read within the
// tick that takes the step, so the stepping loop keeps them beside the block it works on and
// the store does not: 57 bytes a particle fewer to keep, and 24 fewer to write every tick.
//
// A particle lying on a quad often repeats one two-tick cycle for good: the wake step (from
// zero speed, one tick's pull, no crossing possible), then the step that brings it back onto
// the quad, to rest at the very same bits. The manager proves that of a particle and marks it
// dormant: its arrays then keep its rest and the tick only counts its life down. On the ticks
// of its cycle between two rests it has taken the wake step, which Get and Wake add back.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/uTypes.h"
#include "physics/uBigArrays.h"

struct TParticle {
  TDefInfo Def;
  TMoveInfo Move;
};

// The double components of a TMoveInfo stored for every particle, one array each.
enum TMoveComp : int {
  mcSpeedX, mcSpeedY, mcSpeedZ,
  mcAccelX, mcAccelY, mcAccelZ,
  mcPosX, mcPosY, mcPosZ,
  mcCount
};

// What the integrator makes of a particle at rest (zero speed) in one tick: its new speed and
// its displacement.
struct TWakeStep {
  TVertex Speed, D;
};

// The two numbers of a particle's Def that a bounce reads.
struct TBounceFactors {
  double Bounce, Grip;
};

// How a stored particle's colour stands against the colour of its Def as it was stored:
// coming to rest gives it the rest colour's R, G and B (TakeRestColor), and from FadeSpan
// ticks before its end on, an alpha that fades with the life it has left then. One byte
// instead of the colour itself: the 52 colours a particle can have follow from its Def's.
enum TColourCode : uint8_t {
  ccOwn = 0,    // the Def's colour
  ccRest = 1,   // the rest colour with the Def's alpha
  ccFaded = 2,  // ccFaded + L: the rest colour with alpha L / FadeSpan (L < FadeSpan)
};
// The colour of code Code for a Def of colour Own.
TGlColor ColourOf(TGlColor Own, uint8_t Code);

template <class T>
using TBigArray = std::vector<T, TBigAlloc<T>>;

class cPartStore {
 public:
  // Bytes one stored particle takes at most (its acceleration and Def only while they differ).
  static constexpr size_t BytesEach = mcCount * sizeof(double) + 2 * sizeof(uint16_t) + 2 * sizeof(uint8_t) +
                                      sizeof(TDefInfo);

  size_t Count() const { return Life.size(); }
  bool Empty() const { return Life.empty(); }
  // Particles that fit without a new allocation (the least over all arrays).
  size_t Capacity() const;
  // Particle I as the ticks so far left it (a dormant one included); its Dir, Stp and BakSpd,
  // which the store does not keep, zero.
  TParticle Get(size_t I) const;
  // Stores P as particle I (all but its Dir, Stp and BakSpd, which the next step makes anew).
  void Set(size_t I, const TParticle& P);
  // The three components from C (mcSpeedX, mcAccelX, mcPosX) of particle I.
  TVertex Vertex(int C, size_t I) const { return {Move[C][I], Move[C + 1][I], Move[C + 2][I]}; }
  // Stores the motion of particle I as a bounce leaves it: Speed and CurPos of M.
  void SetMotion(size_t I, const TMoveInfo& M);
  // What the collision response makes of particle I coming to rest at Hit: there, with zero
  // Speed (its colour is the caller's).
  void PutAtRest(size_t I, TVertex Hit);

  // Makes room for N more particles, growing at least geometrically. Throws std::bad_alloc
  // when the memory cannot be had; the stored particles stay as they were.
  void Reserve(size_t N);
  // Where the next N appended particles will be stored, array by array (the reserved room, at
  // most N particles of it): what BigPrefault can prepare ahead of a burst.
  std::vector<std::pair<void*, size_t>> NextSlots(size_t N);
  // Appends N slots for newborn particles like Born, and returns the first; they are given
  // the next N birth numbers (Serial). Their contents are undefined until FillBorn writes
  // them, before the lock is released. Call Reserve(N)
  // first; then only an acceleration or a Def unlike the stored particles' can make it
  // allocate (and throw std::bad_alloc, the store unchanged).
  size_t Grow(size_t N, const TParticle& Born);
  // Writes the newborns At..At+N-1 of the slots Grow made last, for Born, each like Born but
  // with velocity Speeds[k]. Disjoint runs may be written from several threads at once.
  void FillBorn(size_t At, const TParticle& Born, const TVertex* Speeds, size_t N);
  // Drops every particle whose Life is 0, keeping the others in order.
  void RemoveDead();
  // Empties the store; birth numbers start again from 0.
  void Clear();
  // Clear, and the arrays' memory handed back, to the system where it came from there: an
  // effect of millions of particles must not keep its gigabytes once it is over.
  void Release();

  // Counts a stepping tick, once it is over: the phase of the dormant particles' cycles.
  void CountTick() { ++FTicks; }
  // The wake step of this tick. A step unlike the dormant particles' wakes them all first.
  void SetWakeStep(const TWakeStep& Step);
  // Marks particle I, which has come to rest on this tick, dormant: from now on its cycle
  // repeats until Wake.
  void MakeDormant(size_t I) { Dormant[I] = static_cast<uint8_t>(1 + ((FTicks + 1) & 1)); }
  // Makes particle I (if dormant) an ordinary stored particle again, as its cycle leaves it.
  void Wake(size_t I);
  void WakeAll();
  size_t DormantCount() const;

  // The tick length the next steps are made with.
  void SetStepDt(double Dt) { FStepDt = Dt; }
  double StepDt() const { return FStepDt; }

  // Whether every stored particle has the acceleration SharedAccel (bit for bit, as an
  // effect gives all its particles): then the acceleration arrays stay empty and stepping
  // reads three numbers fewer per particle. Set of a different one fills them.
  bool AccelShared() const { return FAccelShared; }
  TVertex SharedAccel() const { return FSharedAccel; }
  // The bounce and grip factors of particle I. While every stored particle has the same ones
  // (as an effect gives all its particles) they come without a fetch of its Def, which a
  // bounce does not otherwise read: a cache miss less for each collision.
  TBounceFactors Factors(size_t I) const {
    return FFactorsShared ? FSharedFactors : TBounceFactors{Def[I].BounceFactor, Def[I].GripFactor};
  }
  // Whether every stored particle has the Def SharedDef (bit for bit, colour codes aside: as
  // an effect gives all its particles): then the Def array stays empty, 40 bytes a particle
  // less. Set of a different one fills it.
  bool DefShared() const { return FDefShared; }
  const TDefInfo& SharedDef() const { return FSharedDef; }
  // Particle I's Def as it was stored (its colour before Colour's code).
  const TDefInfo& OwnDef(size_t I) const { return FDefShared ? FSharedDef : Def[I]; }
  TGlColor ColourAt(size_t I) const { return ColourOf(OwnDef(I).Color, Colour[I]); }

  // The arrays, for the stepping loop: all have Count() elements (those of the acceleration
  // none while it is shared).
  TBigArray<uint16_t> Life;
  std::array<TBigArray<double>, mcCount> Move;
  TBigArray<uint8_t> Colour;  // a TColourCode
  // Empty while the Def is shared; its factors through Set and Grow only: see Factors.
  TBigArray<TDefInfo> Def;
  // 0: stepped as usual; else dormant, 1 + the parity of the ticks on which it comes to rest.
  TBigArray<uint8_t> Dormant;
  // Each particle's birth number (the count of particles born before it since the store was
  // emptied), modulo 2^16. It stays with the particle when the purge closes the gaps, so a
  // thinned picture can pick its particles by it: the same ones frame after frame.
  TBigArray<uint16_t> Serial;

 private:
  // Every per-particle array, so that clearing and releasing never miss one.
  template <typename F>
  void ForEachArray(F Do) {
    Do(Life), Do(Colour), Do(Def), Do(Dormant), Do(Serial);
    for (auto& comp : Move) Do(comp);
  }
  // Whether dormant particle I is between two rests, with the wake step taken, once the
  // ticks counted are over.
  bool InWakeStep(size_t I) const { return Dormant[I] != 1 + (FTicks & 1); }
  // The stepping loop's very operations on particle I's stored rest: what the wake step
  // makes of its speed and position.
  struct TAfterWakeStep {
    TVertex Speed, CurPos;
  };
  TAfterWakeStep AfterWakeStep(size_t I) const {
    return {FWakeStep.Speed, VecAdd(Vertex(mcPosX, I), FWakeStep.D)};
  }
  // Whether the array of component C holds the particles' values (the acceleration's are
  // empty while it is shared).
  bool KeepsArray(int C) const { return !FAccelShared || C < mcAccelX || C > mcAccelZ; }
  // Before storing a particle with acceleration Accel: fills the arrays if it is not the shared one.
  void AdmitAccel(TVertex Accel);
  // Before storing a particle with Def D: its factors unlike the shared ones end their
  // sharing, and a Def unlike the shared one fills the Def array. Returns the colour code D is
  // stored with.
  uint8_t AdmitDef(const TDefInfo& D);

  double FStepDt = 0;
  uint64_t FTicks = 0;
  TWakeStep FWakeStep{};
  bool FAccelShared = true;
  TVertex FSharedAccel;
  bool FFactorsShared = true;
  TBounceFactors FSharedFactors{};
  bool FDefShared = true;
  TDefInfo FSharedDef;
  uint8_t FBornCode = ccOwn;  // the code of the newborns Grow made room for last
  uint16_t FNextSerial = 0;   // the birth number of the next newborn
};
