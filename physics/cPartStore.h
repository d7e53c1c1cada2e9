// The particles of the running effect, stored component by component in birth order.
//
// Index i is the i-th particle born among those still stored. Stepping walks each component
// as one contiguous array (what lets the tick step several particles per instruction and
// stream through memory); RemoveDead closes the gaps of dead particles without changing the
// order of the others. Not thread-safe: the particle manager guards it with its lock.
//
// A step's direction and length follow from the velocity that made it (BakSpd), and before
// the first step from the velocity given at birth, so the store keeps them only where a
// collision or Set put something else: StepFrom tells which. Stepping then writes four fewer
// numbers per particle, and a burst touches four fewer arrays.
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
#include "physics/uLanes.h"

struct TParticle {
  TDefInfo Def;
  TMoveInfo Move;
};

// The six stages' weights sum to 10 of these; a step covers StepFactor of them.
constexpr double StageWeight = 0.1666666666667;
constexpr double StepFactor = 10;

// The step a particle moving at velocity V makes over the tick Dt: displacement D, its length
// Stp and unit direction Dir (VecNormalize, with the division done first and its result
// dropped below the cut-off, so that no branch is left and a loop over it vectorises). For one
// particle or, with T = TWide, for several side by side.
template <class T>
struct TStepShapeOf {
  TLanes3<T> D, Dir;
  T Stp;
};
template <class T>
SF_LANES_INLINE TStepShapeOf<T> StepShapeOf(TLanes3<T> V, double Dt) {
  TStepShapeOf<T> s;
  s.D = V * Dt * StepFactor * StageWeight;
  s.Stp = LaneSqrt(s.D.X * s.D.X + s.D.Y * s.D.Y + s.D.Z * s.D.Z);
  s.Dir = {ZeroBelow(s.Stp, NormEps, s.D.X / s.Stp), ZeroBelow(s.Stp, NormEps, s.D.Y / s.Stp),
           ZeroBelow(s.Stp, NormEps, s.D.Z / s.Stp)};
  return s;
}

struct TStepShape {
  TVertex D, Dir;
  double Stp;
};
SF_LANES_INLINE TStepShape StepShape(TVertex V, double Dt) {
  const TStepShapeOf<double> s = StepShapeOf<double>({V.X, V.Y, V.Z}, Dt);
  return {{s.D.X, s.D.Y, s.D.Z}, {s.Dir.X, s.Dir.Y, s.Dir.Z}, s.Stp};
}

// Where a stored particle's Dir and Stp come from.
enum TStepFrom : uint8_t {
  spBakSpd = 0,  // StepShape(BakSpd, StepDt()): the last step as the integrator made it
  spStored = 1,  // Stored
  spSpeed = 2,   // VecNormalize(Speed) and VecLength(Speed): not stepped since birth
  // Come to rest (PutAtRest): Dir and BakSpd are zero, and the zero BakSpd.X leaves its slot
  // to Stp, so that resting writes only arrays the step has just written.
  spRest = 3,
};

// The double components of a TMoveInfo stored for every particle, one array each.
enum TMoveComp : int {
  mcSpeedX, mcSpeedY, mcSpeedZ,
  mcAccelX, mcAccelY, mcAccelZ,
  mcPosX, mcPosY, mcPosZ,
  mcBakX, mcBakY, mcBakZ,
  mcCount
};

// Dir and Stp where StepFrom is spStored. Together rather than one array each: only a bounce
// writes them, one particle at a time, and one cache line then serves all four. No member
// initialisers: growing the array then writes nothing.
struct TStoredStep {
  double DirX, DirY, DirZ, Stp;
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
  // Bytes one stored particle takes.
  // Bytes one stored particle takes at most (its Def only while Defs differ).
  static constexpr size_t BytesEach = mcCount * sizeof(double) + sizeof(TStoredStep) +
                                      sizeof(uint16_t) + 3 * sizeof(uint8_t) + sizeof(TDefInfo);

  size_t Count() const { return Life.size(); }
  bool Empty() const { return Life.empty(); }
  // Particles that fit without a new allocation (the least over all arrays).
  size_t Capacity() const;
  // Particle I as the ticks so far left it (a dormant one included).
  TParticle Get(size_t I) const;
  void Set(size_t I, const TParticle& P);
  // The three components from C (mcSpeedX, mcAccelX, mcPosX, mcBakX) of particle I.
  TVertex Vertex(int C, size_t I) const { return {Move[C][I], Move[C + 1][I], Move[C + 2][I]}; }
  // Stores the motion of particle I as a bounce leaves it: Speed, Dir, Stp, CurPos and BakSpd
  // of M (its Def, Life and Accel are left as they are).
  void SetMotion(size_t I, const TMoveInfo& M);
  // What the collision response makes of particle I coming to rest at Hit after a step of
  // length Stp: there, with zero Speed, Dir and BakSpd (its colour is the caller's).
  void PutAtRest(size_t I, TVertex Hit, double Stp);

  // Makes room for N more particles, growing at least geometrically. Throws std::bad_alloc
  // when the memory cannot be had; the stored particles stay as they were.
  void Reserve(size_t N);
  // Where the next N appended particles will be stored, array by array (the reserved room, at
  // most N particles of it): what BigPrefault can prepare ahead of a burst.
  std::vector<std::pair<void*, size_t>> NextSlots(size_t N);
  // Appends N slots for newborn particles like Born, and returns the first. Their contents
  // are undefined until FillBorn writes them, before the lock is released. Call Reserve(N)
  // first; then only an acceleration or a Def unlike the stored particles' can make it
  // allocate (and throw std::bad_alloc, the store unchanged).
  size_t Grow(size_t N, const TParticle& Born);
  // Writes the newborns At..At+N-1 of slots Grow made for Born, each like Born but with velocity
  // Speeds[k], and BakSpd, Dir and Stp of that velocity. Disjoint runs may be written from
  // several threads at once.
  void FillBorn(size_t At, const TParticle& Born, const TVertex* Speeds, size_t N);
  // Drops every particle whose Life is 0, keeping the others in order.
  void RemoveDead();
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

  // The tick length the next steps are made with. The direction and length of a step that
  // follow from BakSpd follow with the tick length of that step, so a change first stores them.
  void SetStepDt(double Dt);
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
  TBigArray<TStoredStep> Stored;  // a value only where StepFrom is spStored
  TBigArray<TStepFrom> StepFrom;
  TBigArray<uint8_t> Colour;  // a TColourCode
  // Empty while the Def is shared; its factors through Set and Grow only: see Factors.
  TBigArray<TDefInfo> Def;
  // 0: stepped as usual; else dormant, 1 + the parity of the ticks on which it comes to rest.
  TBigArray<uint8_t> Dormant;

 private:
  // Every per-particle array, so that clearing and releasing never miss one.
  template <typename F>
  void ForEachArray(F Do) {
    Do(Life), Do(Stored), Do(StepFrom), Do(Colour), Do(Def), Do(Dormant);
    for (auto& comp : Move) Do(comp);
  }
  // Whether dormant particle I is between two rests, with the wake step taken, once the
  // ticks counted are over.
  bool InWakeStep(size_t I) const { return Dormant[I] != 1 + (FTicks & 1); }
  // The stepping loop's very operations on particle I's stored rest: what the wake step
  // makes of its speed, position and BakSpd.
  struct TWoken {
    TVertex Speed, CurPos, BakSpd;
  };
  TWoken Woken(size_t I) const {
    return {FWakeStep.Speed, VecAdd(Vertex(mcPosX, I), FWakeStep.D), Vertex(mcSpeedX, I)};
  }
  bool Held(int C) const { return !FAccelShared || C < mcAccelX || C > mcAccelZ; }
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
};
