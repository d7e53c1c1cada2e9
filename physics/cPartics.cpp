#include "physics/cPartics.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <thread>

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include "core/uTicks.h"
#include "render/dglTextures.h"
#include "physics/cPlanes.h"

cParticMan* ParticMan = nullptr;

namespace {
constexpr int PurgeEvery = 5;              // ticks between purges of dead particles
constexpr size_t StepBlock = 256;   // particles moved and screened together, kept in cache
// Particles drawn outside the lock, then made and stored in one hold (split over the stepping
// threads: a hold of about a millisecond).
constexpr size_t EmitBatch = 65536;
constexpr size_t FillRun = 256;  // newborns made at a time before they are stored
// Births from which a helper thread prepares the memory: a smaller burst costs less than
// starting the thread.
constexpr size_t MinBurstPrefault = 50000;
// Units (blocks of particles, runs of newborns) a stepping thread takes at a time, at most: at
// a million particles, about 120 chunks, each a few hundred microseconds of work.
constexpr size_t SplitChunk = 32;

// Forced inline: the stepping loop vectorises only when nothing in it is a call.
#define SF_INLINE inline __attribute__((always_inline))

// One stage's increment: own acceleration, pull and drag at velocity W, over the tick Dt.
template <class T, class A>
SF_INLINE TLanes3<T> Increment(TLanes3<A> Own, TLanes3<T> W, double Dt) {
  const T q = (LaneAbs(W.X) + LaneAbs(W.Y) + LaneAbs(W.Z)) * DragFactor / DragDivisor;
  return TLanes3<T>{Own.X - W.X * q, Own.Y - W.Y * q, Own.Z - BasePull - W.Z * q} * Dt;
}

// What one tick makes of a particle's motion: its new speed, and the step (D, Dir, Stp) that
// moves it.
template <class T>
struct TStepOf {
  TLanes3<T> Speed, D, Dir;
  T Stp;
};

// The integrator, for one particle or (T = TWide) several side by side, with the acceleration
// of each (A = T) or one for all (A = double). Shared by MoveParticle and the stepping loops,
// so that all perform the same operations in the same order. Everything here is inline
// (VecLength and VecNormalize written out, with their very arithmetic) so that a loop over it
// vectorises.
template <class T, class A>
SF_INLINE TStepOf<T> Integrate(TLanes3<T> V, TLanes3<A> Accel, double Dt) {
  const TLanes3<T> k1 = Increment(Accel, V, Dt);
  const TLanes3<T> k2 = Increment(Accel, V + k1 * 0.5, Dt);
  const TLanes3<T> k3 = Increment(Accel, V + k2 * 0.5, Dt);
  const TLanes3<T> k4 = Increment(Accel, V + k3 * 0.5, Dt);
  const TLanes3<T> k5 = Increment(Accel, V + k4 * 0.5, Dt);
  const TLanes3<T> k6 = Increment(Accel, V + k5, Dt);
  const TLanes3<T> inner = k2 + k3 + k4 + k5;
  const TLanes3<T> sum = k1 + inner * 2 + k6;
  const TStepShapeOf<T> shape = StepShapeOf(V, Dt);
  return {V + sum * StageWeight, shape.D, shape.Dir, shape.Stp};
}

SF_INLINE TLanes3<double> Lanes(TVertex V) { return {V.X, V.Y, V.Z}; }
SF_INLINE TVertex Vertex(TLanes3<double> V) { return {V.X, V.Y, V.Z}; }

}  // namespace

// A set of quads as the screen makes it, one bit per slot: as wide as a double, so that a
// comparison's result needs no narrowing on its way into the set.
using TQuadSet = uint64_t;

// The block's particles whose velocity is not a known one, copied side by side. Aligned, as
// TStepBlock, so that a vector of TWide never straddles two cache lines.
struct alignas(64) TStepScratch {
  double Sx[StepBlock], Sy[StepBlock], Sz[StepBlock], Ax[StepBlock], Ay[StepBlock], Az[StepBlock];
  double Px[StepBlock], Py[StepBlock], Pz[StepBlock], Bx[StepBlock], By[StepBlock], Bz[StepBlock];
  double DirX[StepBlock], DirY[StepBlock], DirZ[StepBlock], Stp[StepBlock];
  TStepFrom From[StepBlock];
  TQuadSet Screen[StepBlock];
};

// A step the tick works out once for every particle with that very velocity: Integrate's
// result depends on the velocity alone while the acceleration is shared and the tick length
// fixed, so a particle whose velocity has these bits gets the same bits by lookup.
struct TKnownStep {
  uint64_t Key[3];  // the velocity's bits
  TVertex Speed, D, Dir;
  double Stp;
  uint32_t Quads;  // the quads the screen may let through for this direction (FacingQuads)
};
// A particle lying on a quad goes through two velocities only, tick after tick: zero, as
// coming to rest leaves it, and one tick's pull from zero, after which it touches the quad
// and rests again. At rest the integrator, the dearest part of a step, would be all waste.
struct TKnownSteps {
  bool On = false;  // only while the acceleration is shared
  TKnownStep Step[2];
};

namespace {
// The row of TStepBlock::ByQuad after the quads' own: moved particles with several candidate quads.
constexpr int SeveralRow = PlaneCount;
}  // namespace

// One block of particles as the stepping loop leaves it: which ones moved, their steps'
// directions and lengths (the store derives these from BakSpd, so they live here only while
// the block is screened), and the screen's verdict.
struct alignas(64) TStepBlock {
  double DirX[StepBlock], DirY[StepBlock], DirZ[StepBlock], Stp[StepBlock];
  uint8_t Moved[StepBlock];
  uint8_t Unknown[StepBlock];  // alive, with a velocity that is not a known one
  uint16_t Index[StepBlock];   // the unknown ones' slots while copied into Scratch, then the screened
  TStepScratch Scratch;
  TQuadSet Screen[StepBlock];  // bit n: MayCross for slot n
  // The moved particles with candidate quads (their index in the block): with exactly one,
  // by that quad (most collisions are particles lying on one quad, resolved together), then
  // SeveralRow.
  uint16_t ByQuad[SeveralRow + 1][StepBlock];
  uint32_t ByQuadCount[SeveralRow + 1];
  // What CountsAlone made of those with one, by index in the block.
  double T[StepBlock], HitX[StepBlock], HitY[StepBlock], HitZ[StepBlock];
  uint8_t Counts[StepBlock];
  uint8_t Slow[StepBlock];  // BakSpd at or below StopSpeed: rests whatever its bounce factor
};

// First bounces off a particle's only candidate quad, gathered over several blocks and worked
// out side by side: one particle at a time, each would wait on its own chain of square roots
// and divisions.
struct TBounceBatch {
  static constexpr size_t Cap = 2 * StepBlock;  // resolved before a block could overfill it
  size_t N = 0;
  size_t Index[Cap];
  // The bounce: the quad's normal, the velocity that crossed it, the particle's factors, the
  // crossing.
  double NX[Cap], NY[Cap], NZ[Cap], BakX[Cap], BakY[Cap], BakZ[Cap], Bounce[Cap], Grip[Cap];
  double T[Cap], HitX[Cap], HitY[Cap], HitZ[Cap];
  // What it makes of the motion, and the quads the rest of the step may cross.
  double DirX[Cap], DirY[Cap], DirZ[Cap], Stp[Cap], SpeedX[Cap], SpeedY[Cap], SpeedZ[Cap];
  double PosX[Cap], PosY[Cap], PosZ[Cap];
  TQuadSet Again[Cap];
};

namespace {

// A dormant particle is woken when its life comes this low: from FadeSpan on, each rest
// changes its colour.
constexpr uint16_t WakeLife = FadeSpan + 1;
// A block with at most one awake particle in this many steps them alone. Looking up the
// known steps touches every particle of a block, dormant ones included: from half of them
// dormant on, copying the awake ones aside and integrating them costs less (while a million
// land, a third less).
constexpr size_t FewAwake = 2;

// The screen's Den for a quad: along its axis when its normal is one (NormalAxis), else in full.
SF_INLINE double ScreenDen(const TPlane4& Plane, int Axis, double DirX, double DirY, double DirZ) {
  const TVertex& n = Plane.Normal;
  switch (Axis) {
    case 0: return n.X * DirX;
    case 1: return n.Y * DirY;
    case 2: return n.Z * DirZ;
    default: return DirX * n.X + DirY * n.Y + DirZ * n.Z;
  }
}

// The quads a step in direction Dir moves against: whatever the position, MayCount lets no
// other through (its first test, on Den alone).
uint32_t FacingQuads(const cPlaneMan& Planes, TVertex Dir) {
  uint32_t quads = 0;
  for (int q = 0; q < PlaneCount; ++q) {
    const TPlane4& plane = Planes.Planes[q];
    if (ScreenDen(plane, NormalAxis(plane), Dir.X, Dir.Y, Dir.Z) < -PlaneEps) quads |= 1u << q;
  }
  return quads;
}

TKnownSteps KnownSteps(const cPartStore& S, const cPlaneMan& Planes) {
  TKnownSteps known;
  if (!S.AccelShared()) return known;
  known.On = true;
  TVertex v{};  // as PutAtRest leaves it
  for (TKnownStep& step : known.Step) {
    const TStepOf<double> s = Integrate(Lanes(v), Lanes(S.SharedAccel()), S.StepDt());
    step.Key[0] = std::bit_cast<uint64_t>(v.X);
    step.Key[1] = std::bit_cast<uint64_t>(v.Y);
    step.Key[2] = std::bit_cast<uint64_t>(v.Z);
    step.Speed = Vertex(s.Speed);
    step.D = Vertex(s.D), step.Dir = Vertex(s.Dir), step.Stp = s.Stp;
    step.Quads = FacingQuads(Planes, step.Dir);
    v = step.Speed;
  }
  return known;
}

// Whether two ticks' known steps agree bit for bit.
bool SameSteps(const TKnownSteps& A, const TKnownSteps& B) {
  if (A.On != B.On) return false;
  for (int i = 0; i < 2; ++i) {
    const TKnownStep &a = A.Step[i], &b = B.Step[i];
    const auto same = [](TVertex U, TVertex V) { return std::memcmp(&U, &V, sizeof U) == 0; };
    if (std::memcmp(a.Key, b.Key, sizeof a.Key) != 0 || !same(a.Speed, b.Speed) || !same(a.D, b.D) ||
        !same(a.Dir, b.Dir) || std::bit_cast<uint64_t>(a.Stp) != std::bit_cast<uint64_t>(b.Stp) ||
        a.Quads != b.Quads)
      return false;
  }
  return true;
}

// Everything of the quads a collision reads, in one list.
std::vector<double> QuadShapes(const cPlaneMan& Planes) {
  std::vector<double> shapes;
  for (const TPlane4& q : Planes.Planes) {
    std::vector<TVertex> all{q.Point, q.Normal};
    all.insert(all.end(), q.Points.begin(), q.Points.end());
    all.insert(all.end(), q.Sides.begin(), q.Sides.end());
    for (const TVertex& v : all) shapes.insert(shapes.end(), {v.X, v.Y, v.Z});
  }
  return shapes;
}

// A Def with only what a bounce reads of it.
TDefInfo WithFactors(TBounceFactors F) {
  TDefInfo def;
  def.BounceFactor = F.Bounce, def.GripFactor = F.Grip;
  return def;
}

bool IsZero(TVertex V) {
  return (std::bit_cast<uint64_t>(V.X) | std::bit_cast<uint64_t>(V.Y) | std::bit_cast<uint64_t>(V.Z)) == 0;
}

// Wakes the dormant particles Begin..End-1 whose life has come down to WakeLife, and returns
// how many of them all are alive and awake.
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
  size_t awake = awake16;  // End - Begin is at most StepBlock
  if (!due) return awake;
  for (size_t i = Begin; i < End; ++i)
    if (dormant[i] && life[i] < WakeLife) {
      S.Wake(i);
      awake += life[i] > 0;
    }
  return awake;
}

// Asks the memory for what stepping the few awake particles of Begin..End-1 reads and writes:
// among dormant neighbours, their slots are not in the cache.
void PrefetchAwake(const cPartStore& S, size_t Begin, size_t End) {
  for (size_t i = Begin; i < End; ++i) {
    if (S.Life[i] == 0 || S.Dormant[i]) continue;
    for (const auto& comp : S.Move)
      if (!comp.empty()) __builtin_prefetch(comp.data() + i, 1);
    __builtin_prefetch(S.StepFrom.data() + i, 1);
    __builtin_prefetch(S.RestColoured.data() + i, 1);
  }
}

// The tick of particles none of which is awake: the live ones only age.
void AgeOnly(cPartStore& S, size_t Begin, size_t End) {
  uint16_t* life = S.Life.data();
  for (size_t i = Begin; i < End; ++i) life[i] = static_cast<uint16_t>(life[i] - (life[i] > 0));
}

// Where the integrator reads and writes a run of particles: the store's arrays from one
// index on, or a block's scratch copy of some of them.
struct TMoveRun {
  double *Sx, *Sy, *Sz;
  const double *Ax, *Ay, *Az;  // unused while the acceleration is shared
  double *Px, *Py, *Pz, *Bx, *By, *Bz;
  TStepFrom* From;
  double *DirX, *DirY, *DirZ, *Stp;  // the step's shape, for the screen
};

// A dead or skipped particle keeps every value: selecting the old one keeps loops branch-free.
template <class T, class U>
SF_INLINE void Put(T& To, bool Go, U New) { To = Go ? static_cast<T>(New) : To; }
// Put(From, Go, spBakSpd), as a mask: as one selection more, it would keep the compiler from
// stepping several particles per instruction.
static_assert(spBakSpd == 0);
SF_INLINE void PutBakSpd(TStepFrom& From, bool Go) { From = static_cast<TStepFrom>(From & (Go ? 0 : 0xFF)); }

// A particle's tick begins here: its life counts down if it is alive, and it moves (Moved)
// if it is alive and awake. Returns whether it moves.
SF_INLINE bool Age(uint16_t& Life, uint8_t Dormant, uint8_t& Moved) {
  const bool live = Life > 0;
  Moved = live & !Dormant;
  Life = static_cast<uint16_t>(Life - live);
  return Moved;
}

// Integrates the first particles of R, all with the shared acceleration, a TWide at a time, as
// IntegrateRun does (with Aging, only those alive and awake), and returns how many it did (a
// multiple of WideCount).
template <bool Aging>
SF_INLINE size_t IntegrateWide(const TMoveRun& R, size_t N, uint16_t* Life, const uint8_t* Dormant,
                               uint8_t* Moved, TVertex Shared, double Dt) {
  size_t k = 0;
  for (; k + WideCount <= N; k += WideCount) {
    bool go[WideCount];
    for (size_t j = 0; j < WideCount; ++j) {
      go[j] = !Aging || Age(Life[k + j], Dormant[k + j], Moved[k + j]);
      PutBakSpd(R.From[k + j], go[j]);
    }
    const TLanes3<TWide> v{LoadWide(R.Sx + k), LoadWide(R.Sy + k), LoadWide(R.Sz + k)};
    const TStepOf<TWide> s = Integrate(v, Lanes(Shared), Dt);
    // With Aging, a particle that does not move keeps every value.
    const auto put = [keep = KeepWhere(go)](double* To, TWide New) {
      StoreWide(To, Aging ? Pick(keep, New, LoadWide(To)) : New);
    };
    put(R.Px + k, LoadWide(R.Px + k) + s.D.X);
    put(R.Py + k, LoadWide(R.Py + k) + s.D.Y);
    put(R.Pz + k, LoadWide(R.Pz + k) + s.D.Z);
    put(R.Bx + k, v.X), put(R.By + k, v.Y), put(R.Bz + k, v.Z);
    put(R.Sx + k, s.Speed.X), put(R.Sy + k, s.Speed.Y), put(R.Sz + k, s.Speed.Z);
    StoreWide(R.DirX + k, s.Dir.X), StoreWide(R.DirY + k, s.Dir.Y), StoreWide(R.DirZ + k, s.Dir.Z);
    StoreWide(R.Stp + k, s.Stp);  // read only if moved
  }
  return k;
}

// Integrates the first N particles of R: with Aging, those alive and awake (counting down
// the life of all alive and marking the moved in Moved), else all. Each component is a
// contiguous array and every particle independent, so the compiler steps several particles
// per instruction (with the pointers and constants in locals, which it knows no store
// changes). Wide: built for AVX-512, where particles with the shared acceleration go a TWide
// at a time first (the integrator alone then takes a third less time, the in-flight tick
// 6-10% less).
template <bool AccelShared, bool Aging, bool Wide>
SF_INLINE void IntegrateRun(const TMoveRun& R, size_t N, uint16_t* Life, const uint8_t* Dormant,
                            uint8_t* Moved, TVertex Shared, double Dt) {
  double *sx = R.Sx, *sy = R.Sy, *sz = R.Sz, *px = R.Px, *py = R.Py, *pz = R.Pz;
  double *bx = R.Bx, *by = R.By, *bz = R.Bz, *dx = R.DirX, *dy = R.DirY, *dz = R.DirZ, *stp = R.Stp;
  const double *ax = R.Ax, *ay = R.Ay, *az = R.Az;
  TStepFrom* from = R.From;
  size_t first = 0;
  if constexpr (Wide && AccelShared) first = IntegrateWide<Aging>(R, N, Life, Dormant, Moved, Shared, Dt);
#pragma GCC ivdep
  for (size_t k = first; k < N; ++k) {
    const bool go = !Aging || Age(Life[k], Dormant[k], Moved[k]);
    const TLanes3<double> v{sx[k], sy[k], sz[k]};
    const TLanes3<double> accel = AccelShared ? Lanes(Shared) : TLanes3<double>{ax[k], ay[k], az[k]};
    const TStepOf<double> s = Integrate(v, accel, Dt);
    Put(px[k], go, px[k] + s.D.X), Put(py[k], go, py[k] + s.D.Y), Put(pz[k], go, pz[k] + s.D.Z);
    Put(bx[k], go, v.X), Put(by[k], go, v.Y), Put(bz[k], go, v.Z);
    Put(sx[k], go, s.Speed.X), Put(sy[k], go, s.Speed.Y), Put(sz[k], go, s.Speed.Z);
    PutBakSpd(from[k], go);
    dx[k] = s.Dir.X, dy[k] = s.Dir.Y, dz[k] = s.Dir.Z, stp[k] = s.Stp;  // read only if moved
  }
}

using TBits = uint64_t __attribute__((may_alias));  // a double's bits, read in place

// Whether the velocity with these bits is Step's. One comparison per key: several would be
// combined into branches, which do not vectorise.
SF_INLINE bool Is(const TKnownStep& Step, uint64_t X, uint64_t Y, uint64_t Z) {
  return ((X ^ Step.Key[0]) | (Y ^ Step.Key[1]) | (Z ^ Step.Key[2])) == 0;
}

// Marks in B.Unknown the live and awake particles of the block at R whose velocity is not a
// known one, and returns how many they are.
SF_INLINE size_t MarkUnknown(const TMoveRun& R, const uint16_t* Life, const uint8_t* Dormant,
                             size_t N, const TKnownSteps& Known, TStepBlock& B) {
  const auto *ux = reinterpret_cast<const TBits*>(R.Sx), *uy = reinterpret_cast<const TBits*>(R.Sy),
             *uz = reinterpret_cast<const TBits*>(R.Sz);
  const TKnownStep k0 = Known.Step[0], k1 = Known.Step[1];
  uint8_t* unknownAt = B.Unknown;
  size_t unknown = 0;
  for (size_t k = 0; k < N; ++k) {
    const bool known = Is(k0, ux[k], uy[k], uz[k]) | Is(k1, ux[k], uy[k], uz[k]);
    unknownAt[k] = (Life[k] > 0) & !Dormant[k] & !known;
    unknown += unknownAt[k];
  }
  return unknown;
}

SF_INLINE double Pick(bool First, double A, double B) { return First ? A : B; }

// Ages the live particles of the block at R and steps the awake ones with a known velocity.
// AllKnown: every particle of the block is alive and awake with a known velocity, so no old
// value need be read.
template <bool AllKnown>
SF_INLINE void StepKnown(const TMoveRun& R, uint16_t* Life, const uint8_t* Dormant, size_t N,
                         const TKnownSteps& Known, TStepBlock& B) {
  const auto *ux = reinterpret_cast<const TBits*>(R.Sx), *uy = reinterpret_cast<const TBits*>(R.Sy),
             *uz = reinterpret_cast<const TBits*>(R.Sz);
  double *sx = R.Sx, *sy = R.Sy, *sz = R.Sz, *px = R.Px, *py = R.Py, *pz = R.Pz;
  double *bx = R.Bx, *by = R.By, *bz = R.Bz, *dx = R.DirX, *dy = R.DirY, *dz = R.DirZ, *stp = R.Stp;
  TStepFrom* from = R.From;
  uint8_t* moved = B.Moved;
  const TKnownStep k0 = Known.Step[0], k1 = Known.Step[1];
#pragma GCC ivdep
  for (size_t k = 0; k < N; ++k) {
    const bool awake = Age(Life[k], Dormant[k], moved[k]);
    const bool is0 = Is(k0, ux[k], uy[k], uz[k]);
    const bool go = AllKnown || (awake & (is0 | Is(k1, ux[k], uy[k], uz[k])));
    Put(bx[k], go, sx[k]), Put(by[k], go, sy[k]), Put(bz[k], go, sz[k]);
    Put(px[k], go, px[k] + Pick(is0, k0.D.X, k1.D.X));
    Put(py[k], go, py[k] + Pick(is0, k0.D.Y, k1.D.Y));
    Put(pz[k], go, pz[k] + Pick(is0, k0.D.Z, k1.D.Z));
    Put(sx[k], go, Pick(is0, k0.Speed.X, k1.Speed.X));
    Put(sy[k], go, Pick(is0, k0.Speed.Y, k1.Speed.Y));
    Put(sz[k], go, Pick(is0, k0.Speed.Z, k1.Speed.Z));
    PutBakSpd(from[k], go);
    dx[k] = Pick(is0, k0.Dir.X, k1.Dir.X), dy[k] = Pick(is0, k0.Dir.Y, k1.Dir.Y);
    dz[k] = Pick(is0, k0.Dir.Z, k1.Dir.Z), stp[k] = Pick(is0, k0.Stp, k1.Stp);
  }
}

TMoveRun StoreRun(cPartStore& S, size_t Begin, TStepBlock& B) {
  const auto at = [&S, Begin](int C) { return S.Move[C].data() + Begin; };
  const bool own = !S.AccelShared();  // while shared, the acceleration arrays are empty
  return {at(mcSpeedX), at(mcSpeedY), at(mcSpeedZ),
          own ? at(mcAccelX) : nullptr, own ? at(mcAccelY) : nullptr, own ? at(mcAccelZ) : nullptr,
          at(mcPosX), at(mcPosY), at(mcPosZ), at(mcBakX), at(mcBakY), at(mcBakZ),
          S.StepFrom.data() + Begin, B.DirX, B.DirY, B.DirZ, B.Stp};
}

// The extents of the first N particles of R (N > 0) along the three axes: where their steps
// end, and how long the steps are. False when one of those is not finite.
SF_INLINE bool RunExtent(const TMoveRun& R, size_t N, TStepExtent (&Extent3)[3]) {
  double stpLo, stpHi;
  bool finite = FiniteExtent(R.Stp, N, stpLo, stpHi);
  const double* pos[3] = {R.Px, R.Py, R.Pz};
  for (int axis = 0; axis < 3; ++axis) {
    TStepExtent& e = Extent3[axis];
    finite &= FiniteExtent(pos[axis], N, e.Lo, e.Hi);
    e.StpLo = stpLo, e.StpHi = stpHi;
  }
  return finite;
}

// Screens the steps of the first N particles of R against the quads in Quads: bit q of
// Screen[k] is MayCross for quad q, and clear for the quads left out. A quad along an axis
// that no step of the run may count is left out for the whole run (NoneMayCount).
SF_INLINE void ScreenRun(const cPlaneMan& Planes, uint32_t Quads, const TMoveRun& R, size_t N,
                         TQuadSet* Screen) {
  const double *px = R.Px, *py = R.Py, *pz = R.Pz, *dx = R.DirX, *dy = R.DirY, *dz = R.DirZ;
  const double* stp = R.Stp;
  for (size_t k = 0; k < N; ++k) Screen[k] = 0;
  if (N == 0) return;
  TStepExtent extent[3];
  const bool finite = RunExtent(R, N, extent);
  const double* pos[3] = {px, py, pz};
  const double* dir[3] = {dx, dy, dz};
  for (int q = 0; q < PlaneCount; ++q) {
    if (!(Quads >> q & 1)) continue;
    const TPlane4& plane = Planes.Planes[q];
    const int axis = NormalAxis(plane);
    const TQuadSet bit = TQuadSet{1} << q;
    if (axis < 0) {
#pragma GCC ivdep
      for (size_t k = 0; k < N; ++k)
        Screen[k] |= MayCross(plane, px[k], py[k], pz[k], dx[k], dy[k], dz[k], stp[k]) ? bit : 0;
      continue;
    }
    const double sign = axis == 0 ? plane.Normal.X : axis == 1 ? plane.Normal.Y : plane.Normal.Z;
    const double atPlane = axis == 0 ? plane.Point.X : axis == 1 ? plane.Point.Y : plane.Point.Z;
    if (finite && NoneMayCount(sign, atPlane, extent[axis])) continue;
    const double *p = pos[axis], *d = dir[axis];
#pragma GCC ivdep
    for (size_t k = 0; k < N; ++k)
      Screen[k] |= MayCount(sign * d[k], sign * (atPlane - p[k]), stp[k]) ? bit : 0;
  }
}

// Integrates and screens the particles marked in B.Unknown, copied side by side first, so
// that no vector lane is spent on a particle already stepped.
template <bool AccelShared, bool Wide>
SF_INLINE void StepUnknown(const TMoveRun& R, size_t N, TVertex Shared, double Dt,
                           const cPlaneMan& Planes, TStepBlock& B) {
  size_t m = 0;
  for (size_t k = 0; k < N; ++k) {
    B.Index[m] = static_cast<uint16_t>(k);
    m += B.Unknown[k];
  }
  if (m == 0) return;
  const uint16_t* index = B.Index;
  TStepScratch& c = B.Scratch;
  const TMoveRun packed{c.Sx, c.Sy, c.Sz, c.Ax, c.Ay, c.Az, c.Px, c.Py, c.Pz, c.Bx, c.By, c.Bz,
                        c.From, c.DirX, c.DirY, c.DirZ, c.Stp};
  double* const to[9] = {c.Sx, c.Sy, c.Sz, c.Px, c.Py, c.Pz, c.Ax, c.Ay, c.Az};
  const double* const from[9] = {R.Sx, R.Sy, R.Sz, R.Px, R.Py, R.Pz, R.Ax, R.Ay, R.Az};
  for (int comp = 0; comp < (AccelShared ? 6 : 9); ++comp)
    for (size_t j = 0; j < m; ++j) to[comp][j] = from[comp][index[j]];
  IntegrateRun<AccelShared, false, Wide>(packed, m, nullptr, nullptr, nullptr, Shared, Dt);
  ScreenRun(Planes, AllPlanes, packed, m, c.Screen);
  double* const back[13] = {R.Sx, R.Sy, R.Sz, R.Px, R.Py, R.Pz, R.Bx, R.By, R.Bz,
                            R.DirX, R.DirY, R.DirZ, R.Stp};
  const double* const out[13] = {c.Sx, c.Sy, c.Sz, c.Px, c.Py, c.Pz, c.Bx, c.By, c.Bz,
                                 c.DirX, c.DirY, c.DirZ, c.Stp};
  for (int comp = 0; comp < 13; ++comp)
    for (size_t j = 0; j < m; ++j) back[comp][index[j]] = out[comp][j];
  for (size_t j = 0; j < m; ++j) R.From[index[j]] = spBakSpd, B.Screen[index[j]] = c.Screen[j];
}

// Moves the particles Begin..End-1 of the store one tick (those alive and awake; Awake says
// how many) and screens each moved step, into B. Particles lying still are looked up and
// screened against the quads their direction faces, the others integrated and screened
// against all. A block of mostly moving particles is integrated whole, known velocities
// included (the lookup gives the integrator's own bits, so either way the result is the
// same); one with at least half its particles dormant or dead steps its awake ones alone.
// Built once per instruction set below.
template <bool AccelShared, bool Wide>
SF_INLINE void MoveAndScreenBody(cPartStore& S, const cPlaneMan& Planes, const TKnownSteps& Known,
                                 size_t Begin, size_t End, size_t Awake, TStepBlock& B) {
  const size_t n = End - Begin;
  const TMoveRun run = StoreRun(S, Begin, B);
  uint16_t* life = S.Life.data() + Begin;
  const uint8_t* dormant = S.Dormant.data() + Begin;
  if (Awake * FewAwake <= n) {
    // Half dormant or more: the awake are stepped side by side, as if their velocity were
    // unknown.
    for (size_t k = 0; k < n; ++k) B.Unknown[k] = Age(life[k], dormant[k], B.Moved[k]);
    StepUnknown<AccelShared, Wide>(run, n, S.SharedAccel(), S.StepDt(), Planes, B);
    return;
  }
  const size_t unknown = Known.On ? MarkUnknown(run, life, dormant, n, Known, B) : n;
  if (2 * unknown > n) {
    if (Awake == n) {
      // Nothing to keep: the old values need not be read.
      IntegrateRun<AccelShared, false, Wide>(run, n, nullptr, nullptr, nullptr, S.SharedAccel(), S.StepDt());
      for (size_t k = 0; k < n; ++k) B.Moved[k] = 1, life[k] = static_cast<uint16_t>(life[k] - 1);
    } else {
      IntegrateRun<AccelShared, true, Wide>(run, n, life, dormant, B.Moved, S.SharedAccel(), S.StepDt());
    }
    ScreenRun(Planes, AllPlanes, run, n, B.Screen);
    return;
  }
  if (unknown == 0 && Awake == n)
    StepKnown<true>(run, life, dormant, n, Known, B);
  else
    StepKnown<false>(run, life, dormant, n, Known, B);
  ScreenRun(Planes, Known.Step[0].Quads | Known.Step[1].Quads, run, n, B.Screen);
  StepUnknown<AccelShared, Wide>(run, n, S.SharedAccel(), S.StepDt(), Planes, B);  // their screen last
}

// Whether a particle with candidate quads Screen belongs in row Row of TStepBlock::ByQuad.
SF_INLINE bool InRow(uint32_t Screen, int Row) {
  return Row == SeveralRow ? (Screen & (Screen - 1)) != 0 : Screen == 1u << Row;
}

// Sorts the moved particles with candidate quads into B.ByQuad. Branch-free, with every
// count in a register: whether a particle lying still collides this tick alternates from one
// particle to the next, and a block's particles lie on a few quads only.
void SortByQuad(size_t N, TStepBlock& B) {
  uint16_t* screened = B.Index;  // free again after stepping
  size_t m = 0;
  for (size_t k = 0; k < N; ++k) {
    screened[m] = static_cast<uint16_t>(k);
    m += B.Moved[k] & (B.Screen[k] != 0);
  }
  uint32_t rows = 0;
  for (size_t j = 0; j < m; ++j) {
    const auto s = static_cast<uint32_t>(B.Screen[screened[j]]);
    rows |= (s & (s - 1)) != 0 ? 1u << SeveralRow : s;
  }
  for (int row = 0; row <= SeveralRow; ++row) {
    uint32_t count = 0;
    if (rows >> row & 1)
      for (size_t j = 0; j < m; ++j) {
        B.ByQuad[row][count] = screened[j];
        count += InRow(static_cast<uint32_t>(B.Screen[screened[j]]), row);
      }
    B.ByQuadCount[row] = count;
  }
}

// The crossings of the block's particles with one candidate quad, quad by quad: CountsAlone
// and the speed that decides between rest and bounce, into B.
SF_INLINE void CrossAloneBody(const cPartStore& S, const cPlaneMan& Planes, size_t Begin,
                              TStepBlock& B) {
  const double *px = S.Move[mcPosX].data() + Begin, *py = S.Move[mcPosY].data() + Begin,
               *pz = S.Move[mcPosZ].data() + Begin;
  const double *bx = S.Move[mcBakX].data() + Begin, *by = S.Move[mcBakY].data() + Begin,
               *bz = S.Move[mcBakZ].data() + Begin;
  for (int q = 0; q < PlaneCount; ++q) {
    const TPlane4& plane = Planes.Planes[q];
    const uint16_t* alone = B.ByQuad[q];
#pragma GCC ivdep
    for (size_t j = 0; j < B.ByQuadCount[q]; ++j) {
      const size_t k = alone[j];
      TVertex hit;
      B.Counts[k] = CountsAlone(plane, {px[k], py[k], pz[k]}, {B.DirX[k], B.DirY[k], B.DirZ[k]},
                                B.Stp[k], B.T[k], hit);
      B.HitX[k] = hit.X, B.HitY[k] = hit.Y, B.HitZ[k] = hit.Z;
      // VecLength's arithmetic, as Bounces applies it.
      B.Slow[k] = !(std::sqrt(bx[k] * bx[k] + by[k] * by[k] + bz[k] * bz[k]) > StopSpeed);
    }
  }
}

// The first bounce of every particle in X, and the screen of what is left of its step.
SF_INLINE void BounceBatchBody(const cPlaneMan& Planes, TBounceBatch& X) {
  const size_t n = X.N;
#pragma GCC ivdep
  for (size_t k = 0; k < n; ++k) {
    const TVertex bak{X.BakX[k], X.BakY[k], X.BakZ[k]};
    const TBounced b = BounceMotion({X.NX[k], X.NY[k], X.NZ[k]}, bak, VecLength(bak), X.Bounce[k], X.Grip[k],
                                    X.T[k], {X.HitX[k], X.HitY[k], X.HitZ[k]});
    X.DirX[k] = b.Dir.X, X.DirY[k] = b.Dir.Y, X.DirZ[k] = b.Dir.Z, X.Stp[k] = b.Stp;
    X.SpeedX[k] = b.Speed.X, X.SpeedY[k] = b.Speed.Y, X.SpeedZ[k] = b.Speed.Z;
    X.PosX[k] = b.Pos.X, X.PosY[k] = b.Pos.Y, X.PosZ[k] = b.Pos.Z;
  }
  const TMoveRun rest{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, X.PosX, X.PosY, X.PosZ,
                      nullptr, nullptr, nullptr, nullptr, X.DirX, X.DirY, X.DirZ, X.Stp};
  ScreenRun(Planes, AllPlanes, rest, n, X.Again);
}

// The stepping kernels, built once per instruction set. Chosen by hand rather than by the
// loader: a loader-time choice would run before the thread sanitizer's runtime is up.
// Wide: whether the integrator may use TWide (only where one of its vectors is a register).
#define SF_STEP_KERNELS(Isa, Target, Wide)                                                       \
  Target void MoveAndScreen##Isa(cPartStore& S, const cPlaneMan& P, const TKnownSteps& K,        \
                                 size_t Begin, size_t End, size_t Awake, TStepBlock& B) {        \
    if (S.AccelShared())                                                                         \
      MoveAndScreenBody<true, Wide>(S, P, K, Begin, End, Awake, B);                              \
    else                                                                                         \
      MoveAndScreenBody<false, Wide>(S, P, K, Begin, End, Awake, B);                             \
    SortByQuad(End - Begin, B);                                                                  \
    CrossAloneBody(S, P, Begin, B);                                                              \
  }                                                                                              \
  Target void BounceBatch##Isa(const cPlaneMan& P, TBounceBatch& X) { BounceBatchBody(P, X); }
SF_STEP_KERNELS(Baseline, , false)
SF_STEP_KERNELS(Avx2, __attribute__((target("avx2"))), false)
SF_STEP_KERNELS(Avx512, __attribute__((target("avx512f"))), true)
#undef SF_STEP_KERNELS

bool Supported(TStepIsa Isa) {
  __builtin_cpu_init();
  switch (Isa) {
    case isaAvx512: return __builtin_cpu_supports("avx512f");
    case isaAvx2: return __builtin_cpu_supports("avx2");
    default: return true;
  }
}

}  // namespace

struct TStepKernels {
  void (*MoveAndScreen)(cPartStore&, const cPlaneMan&, const TKnownSteps&, size_t, size_t, size_t,
                        TStepBlock&);
  void (*BounceBatch)(const cPlaneMan&, TBounceBatch&);
};

namespace {
TStepKernels KernelsFor(TStepIsa Isa) {
  switch (Isa) {
    case isaAvx512: return {MoveAndScreenAvx512, BounceBatchAvx512};
    case isaAvx2: return {MoveAndScreenAvx2, BounceBatchAvx2};
    default: return {MoveAndScreenBaseline, BounceBatchBaseline};
  }
}
}  // namespace

TStepIsa BestStepIsa() {
  for (TStepIsa isa : {isaAvx512, isaAvx2})
    if (Supported(isa)) return isa;
  return isaBaseline;
}

size_t DefaultParticleCap() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return MaxParticleCap;
  const size_t bytes = static_cast<size_t>(pages) * static_cast<size_t>(pageSize);
  return std::min(bytes / 4 / BytesPerParticle, MaxParticleCap);
}

int DefaultStepThreads() {
  return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 2u));
}

void MoveParticle(TMoveInfo& Move) {
  const TVertex v = Move.Speed;
  const TStepOf<double> s = Integrate(Lanes(v), Lanes(Move.Accel), TickInterval);
  Move.Stp = s.Stp;
  Move.Dir = Vertex(s.Dir);
  Move.CurPos = VecAdd(Move.CurPos, Vertex(s.D));
  Move.BakSpd = v;
  Move.Speed = Vertex(s.Speed);
}

TSpeedDraws DrawSpeed(const TEffDef& EffDef) {
  TSpeedDraws d;
  if (!EffDef.ExploMode) d.Spread = RandomUniform();
  d.Z = RandomUniform();
  d.Theta = RandomUniform();
  return d;
}

TVertex SpeedFrom(const TEffDef& EffDef, const TSpeedDraws& Draws) {
  // A negative random spread sends the particle the opposite way.
  const double spread =
      EffDef.ExploMode ? EffDef.ExploExpa / 2 : (Draws.Spread - 0.5) * EffDef.ExploExpa;
  return VecAdd(VecScale(UnitVectorAt(Draws.Z, Draws.Theta), spread), EffDef.IniVel);
}

TVertex NewSpeed(const TEffDef& EffDef) { return SpeedFrom(EffDef, DrawSpeed(EffDef)); }

TParticle BornParticle(const TEffDef& EffDef, TVertex Speed) {
  const TEffDef& e = EffDef;
  TParticle p;
  p.Def.Size = e.PartSize;
  p.Def.BounceFactor = e.BounceFactor;
  p.Def.GripFactor = e.GripFactor;
  p.Def.Color = e.PartColor;
  TMoveInfo& m = p.Move;
  m.Life = static_cast<uint16_t>(uint32_t{e.PartLife} * TicksPerSecond / 1000);
  m.Speed = Speed;
  m.Dir = VecNormalize(m.Speed);
  m.Stp = VecLength(m.Speed);
  m.Accel = e.IniAcc;
  m.CurPos = e.IniPos;
  m.BakSpd = m.Speed;
  return p;
}

TParticle NewParticle(const TEffDef& EffDef) { return BornParticle(EffDef, NewSpeed(EffDef)); }

cParticMan::cParticMan(const cPlaneMan& Planes, size_t MaxLive)
    : Planes(Planes), MaxLive(MaxLive), Known(std::make_unique<TKnownSteps>()) {}

cParticMan::~cParticMan() {
  Running.store(rsIdle, std::memory_order_release);
  std::lock_guard lock(FCriticalSection1);
  Store.Clear();
}

void cParticMan::CreateEffect(const TEffDef& EffDef) {
  if (IsRunning()) return;
  EffectDef = EffDef;
  OutOfMemoryReported = false;
  Running.store(rsEmitting, std::memory_order_release);
}

void cParticMan::StopEffect() {
  TRunState expected = rsEmitting;
  if (Running.compare_exchange_strong(expected, rsWaiting, std::memory_order_acq_rel))
    Fire(OnEffWaiting);
}

bool cParticMan::IsRunning() const {
  const TRunState s = State();
  return s == rsEmitting || s == rsWaiting;
}

void cParticMan::SetStepThreads(int Threads, size_t MinPerThread) {
  StepThreads = std::max(Threads, 1);
  this->MinPerThread = std::max<size_t>(MinPerThread, 1);
  if (Workers && Workers->Threads() != StepThreads) Workers.reset();
}

bool cParticMan::SetStepIsa(TStepIsa Isa) {
  if (!Supported(Isa)) return false;
  StepIsa = Isa;
  return true;
}

void cParticMan::Update() {
  // The whole tick in one floating-point mode, whichever thread runs it.
  const TDenormalsOff flush;
  ++FreeCnt;
  Emit();
  StepParticles();
  if (FreeCnt % PurgeEvery == 0) RemoveDeadPartics();
}

void cParticMan::Emit() {
  if (Running.load(std::memory_order_acquire) != rsEmitting) return;
  if (EffectDef.EffType == EffExplosion) {
    // A StopEffect racing with this tick may have ended emission first: then no burst.
    TRunState expected = rsEmitting;
    if (!Running.compare_exchange_strong(expected, rsWaiting, std::memory_order_acq_rel)) return;
    Fire(OnEffWaiting);
  }
  CreatePartics();
}

void cParticMan::StepParticles() {
  std::lock_guard lock(FCriticalSection1);
  const size_t count = Store.Count();
  if (count == 0) {
    TRunState expected = rsWaiting;
    if (Running.compare_exchange_strong(expected, rsCompleted, std::memory_order_acq_rel))
      Fire(OnEffCompleted);
    return;
  }
  Store.SetStepDt(TickInterval);
  PrepareDormancy();
  Split(count, StepBlock, [this](size_t Begin, size_t End) { StepRange(Begin, End); });
  Store.CountTick();
  MayHaveDormant |= Dormancy;
}

void cParticMan::PrepareDormancy() {
  TKnownSteps known = KnownSteps(Store, Planes);
  std::vector<double> quads = QuadShapes(Planes);
  // A particle was proven dormant with the steps and quads of the tick it came to rest on.
  if (MayHaveDormant && (!SameSteps(known, *Known) || quads != KnownQuads)) {
    Store.WakeAll();
    MayHaveDormant = false;
  }
  *Known = known;
  KnownQuads = std::move(quads);
  // The wake step must cross nothing, and leave the position as it is (bar a zero's sign):
  // then the drawing copy, which reads positions only, needs no wake.
  const TKnownStep& wake = known.Step[0];
  Dormancy = known.On && wake.Quads == 0 && IsZero(wake.D);
  if (Dormancy) Store.SetWakeStep({wake.Speed, wake.D});
}

void cParticMan::Split(size_t Count, size_t Unit, const std::function<void(size_t, size_t)>& Job) {
  const size_t threads = std::min<size_t>(StepThreads, std::max<size_t>(Count / MinPerThread, 1));
  if (threads == 1) {
    Job(0, Count);
    return;
  }
  if (!Workers) Workers = std::make_unique<cWorkers>(StepThreads);
  // Handed out in chunks of whole units, each to whichever thread comes for one first, rather
  // than in one part per thread: the CPUs of a virtual machine slow down independently, and a
  // helper may wake late, so with fixed parts the tick would wait for the slowest. The chunks
  // touch disjoint particles.
  const size_t units = (Count + Unit - 1) / Unit;
  // Several chunks a thread even when there are few units, so that the last is short.
  const size_t chunk = std::clamp<size_t>(units / (threads * 4), 1, SplitChunk);
  std::atomic<size_t> next{0};
  Workers->Run([&](int Part) {
    if (static_cast<size_t>(Part) >= threads) return;
    for (;;) {
      const size_t first = next.fetch_add(chunk, std::memory_order_relaxed);
      if (first >= units) return;
      Job(first * Unit, std::min(Count, (first + chunk) * Unit));
    }
  });
}

// Move, then collide, block by block: the screen only leaves out quads that could not count,
// and the particles are independent (none reads another), so in whichever order the block's
// collisions are resolved, this is the plain per-particle loop.
// Each block is looked at one ahead, so that the memory has its awake particles ready.
void cParticMan::StepRange(size_t Begin, size_t End) {
  TStepBlock b;
  TBounceBatch bounces;
  const TStepKernels kernels = KernelsFor(StepIsa);
  const auto resolve = [&](size_t At, const TStepBlock& B) {
    if (bounces.N + StepBlock > TBounceBatch::Cap) FlushBounces(kernels, bounces);
    ResolveCollisions(At, B, bounces);
  };
  size_t awakeNext = WakeDue(Store, Begin, std::min(End, Begin + StepBlock));
  for (size_t block = Begin; block < End; block += StepBlock) {
    const size_t end = std::min(End, block + StepBlock);
    const size_t awake = awakeNext;
    if (end < End) {
      const size_t after = std::min(End, end + StepBlock);
      awakeNext = WakeDue(Store, end, after);
      if (awakeNext * FewAwake <= after - end) PrefetchAwake(Store, end, after);
    }
    if (awake == 0) {
      AgeOnly(Store, block, end);
      continue;
    }
    kernels.MoveAndScreen(Store, Planes, *Known, block, end, awake, b);
    resolve(block, b);
  }
  FlushBounces(kernels, bounces);
}

void cParticMan::PrefetchBounce(size_t I) const { __builtin_prefetch(Store.Stored.data() + I, 1); }

void cParticMan::ResolveCollisions(size_t Begin, const TStepBlock& B, TBounceBatch& X) {
  for (int q = 0; q < PlaneCount; ++q)
    for (uint32_t j = 0; j < B.ByQuadCount[q]; ++j)
      Settle(Begin + B.ByQuad[q][j], B, B.ByQuad[q][j], q, X);
  for (uint32_t j = 0; j < B.ByQuadCount[SeveralRow]; ++j)
    Collide(Begin + B.ByQuad[SeveralRow][j], B, B.ByQuad[SeveralRow][j]);
}

// Collide for a particle whose only candidate is Quad, and whose crossing the block has
// worked out.
void cParticMan::Settle(size_t I, const TStepBlock& B, size_t K, int Quad, TBounceBatch& X) {
  if (!B.Counts[K]) return;
  const TBounceFactors factors = Store.Factors(I);
  if (B.Slow[K] || !(factors.Bounce > PlaneEps)) {
    ComeToRest(I, {B.HitX[K], B.HitY[K], B.HitZ[K]}, B.Stp[K]);
    return;
  }
  // It bounces (Bounces holds: the same speed, the same factor). Its first bounce goes with
  // the batch; FlushBounces does the rest of Respond.
  const size_t j = X.N++;
  const TVertex n = Planes.Planes[Quad].Normal;
  X.Index[j] = I;
  X.NX[j] = n.X, X.NY[j] = n.Y, X.NZ[j] = n.Z;
  X.BakX[j] = Store.Move[mcBakX][I], X.BakY[j] = Store.Move[mcBakY][I], X.BakZ[j] = Store.Move[mcBakZ][I];
  X.Bounce[j] = factors.Bounce, X.Grip[j] = factors.Grip;
  X.T[j] = B.T[K], X.HitX[j] = B.HitX[K], X.HitY[j] = B.HitY[K], X.HitZ[j] = B.HitZ[K];
}

void cParticMan::FlushBounces(const TStepKernels& Kernels, TBounceBatch& X) {
  Kernels.BounceBatch(Planes, X);
  constexpr size_t Ahead = 8;  // the bounces whose slots are asked of the memory meanwhile
  for (size_t j = 0; j < std::min(X.N, Ahead); ++j) PrefetchBounce(X.Index[j]);
  for (size_t j = 0; j < X.N; ++j) {
    if (j + Ahead < X.N) PrefetchBounce(X.Index[j + Ahead]);
    const size_t i = X.Index[j];
    TMoveInfo m;
    m.Life = Store.Life[i];
    m.Dir = {X.DirX[j], X.DirY[j], X.DirZ[j]};
    m.Speed = m.BakSpd = {X.SpeedX[j], X.SpeedY[j], X.SpeedZ[j]};
    m.Stp = X.Stp[j];
    m.CurPos = {X.PosX[j], X.PosY[j], X.PosZ[j]};
    double t = 0;
    TVertex hit;
    const auto again = static_cast<uint32_t>(X.Again[j]);
    const int best = again ? Planes.FirstCrossing(m.CurPos, m.Dir, m.Stp, again, t, hit) : -1;
    StoreBounce(i, {X.Bounce[j], X.Grip[j]}, m, best, t, hit);
  }
  X.N = 0;
}

void cParticMan::ComeToRest(size_t I, TVertex Hit, double Stp) {
  const bool repeats = Dormancy && RestRepeats(I, Hit);  // before the rest overwrites the step
  Store.PutAtRest(I, Hit, Stp);
  if (repeats) Store.MakeDormant(I);
  ColourAtRest(I);
}

void cParticMan::ColourAtRest(size_t I) {
  // Only the fading alpha can change the colour of a particle that already has it.
  if (Store.RestColoured[I] && Store.Life[I] >= FadeSpan) return;
  TakeRestColor(Store.Def[I].Color, Store.Life[I]);
  Store.RestColoured[I] = 1;
}

// The next two ticks start from this rest: the wake step (zero speed is the first known
// step), then, from the second known velocity, a step that ends where this one did. If this
// step was that step (its BakSpd has the bits of the second known velocity) and the two
// steps from Hit end where this step ended, the two ticks redo this step's collision from the
// very same state (what else the state holds, the step overwrites), so they end in this rest
// again, and so on for good: nothing they read changes until the quads or the steps do
// (PrepareDormancy) or the rest colour starts to fade (WakeLife).
bool cParticMan::RestRepeats(size_t I, TVertex Hit) const {
  const TKnownStep &wake = Known->Step[0], &back = Known->Step[1];
  const TVertex bak = Store.Vertex(mcBakX, I), pos = Store.Vertex(mcPosX, I);
  const TVertex again = VecAdd(VecAdd(Hit, wake.D), back.D);
  const auto bits = [](double X) { return std::bit_cast<uint64_t>(X); };
  return bits(bak.X) == back.Key[0] && bits(bak.Y) == back.Key[1] && bits(bak.Z) == back.Key[2] &&
         bits(again.X) == bits(pos.X) && bits(again.Y) == bits(pos.Y) && bits(again.Z) == bits(pos.Z);
}

// CheckCollision of particle I, whose step is K of block B.
void cParticMan::Collide(size_t I, const TStepBlock& B, size_t K) {
  double bestT;
  TVertex hit;
  const int best = Planes.FirstCrossing(Store.Vertex(mcPosX, I), {B.DirX[K], B.DirY[K], B.DirZ[K]},
                                        B.Stp[K], static_cast<uint32_t>(B.Screen[K]), bestT, hit);
  if (best >= 0) Respond(I, B, K, best, bestT, hit);
}

// What the first crossing of particle I's step (K of block B), of quad Best at BestT and Hit,
// makes of it, reading and writing only what the outcome needs: the few rest values when it
// comes to rest, its motion when it bounces.
void cParticMan::Respond(size_t I, const TStepBlock& B, size_t K, int Best, double BestT, TVertex Hit) {
  const TBounceFactors factors = Store.Factors(I);
  if (!Bounces(WithFactors(factors), Store.Vertex(mcBakX, I))) {
    ComeToRest(I, Hit, B.Stp[K]);
    return;
  }
  TMoveInfo m;
  m.Life = Store.Life[I];
  m.Speed = Store.Vertex(mcSpeedX, I);
  m.CurPos = Store.Vertex(mcPosX, I);
  m.BakSpd = Store.Vertex(mcBakX, I);
  m.Dir = {B.DirX[K], B.DirY[K], B.DirZ[K]};
  m.Stp = B.Stp[K];
  StoreBounce(I, factors, m, Best, BestT, Hit);
}

// The plane manager's Respond, its recursion as a loop and the remainder of each step
// screened like any step. A bounce reads only the factors of a Def: the particle's own is
// fetched only if it comes to rest, to take the rest colour.
void cParticMan::StoreBounce(size_t I, TBounceFactors Factors, TMoveInfo& M, int Best, double T, TVertex Hit) {
  TDefInfo def = WithFactors(Factors);
  while (Best >= 0 && Planes.Bounce(def, M, Best, T, Hit))
    Best = Planes.FirstCrossing(M.CurPos, M.Dir, M.Stp, Planes.MayCrossAll(M.CurPos, M.Dir, M.Stp), T, Hit);
  Store.SetMotion(I, M);
  if (Best >= 0) ColourAtRest(I);
}

void cParticMan::CreatePartics() {
  EffectDef._PartCount += EffectDef.PartNumber;  // 32-bit on purpose: the sum must round alike
  if (!(EffectDef._PartCount >= 1)) return;
  // Default rounding mode: nearest, halves to even. The fraction is dropped, not carried.
  double left = std::nearbyint(static_cast<double>(EffectDef._PartCount));
  EffectDef._PartCount = 0;
  // A helper prepares the burst's memory while this thread draws the velocities.
  std::jthread prefault;
  const auto slots = ReserveFor(left);
  if (StepThreads > 1 && left >= double(MinBurstPrefault))
    prefault = std::jthread([slots] {
      for (const auto& [at, bytes] : slots) BigPrefault(at, bytes);
    });
  while (left > 0) {
    // One particle beyond the room is still drawn (and refused), as the particle-by-particle
    // emission does, so that the random generator advances alike.
    const size_t make = static_cast<size_t>(std::min({left, double(EmitBatch), double(Room()) + 1}));
    Draws.resize(make);
    for (TSpeedDraws& d : Draws) d = DrawSpeed(EffectDef);
    if (!StoreParticles()) {
      ReportOutOfMemory();
      return;
    }
    left -= static_cast<double>(make);
  }
}

std::vector<std::pair<void*, size_t>> cParticMan::ReserveFor(double Births) {
  std::lock_guard lock(FCriticalSection1);
  const double room = static_cast<double>(MaxLive - std::min(MaxLive, Store.Count()));
  const auto births = static_cast<size_t>(std::min(Births, room));
  try {
    Store.Reserve(births);  // one growth for a whole burst
  } catch (const std::bad_alloc&) {
    // Each batch tries again for its own share, and reports what cannot be stored.
    return {};
  }
  return Store.NextSlots(births);
}

size_t cParticMan::Room() {
  std::lock_guard lock(FCriticalSection1);
  return MaxLive - std::min(MaxLive, Store.Count());
}

bool cParticMan::StoreParticles() {
  std::lock_guard lock(FCriticalSection1);
  const size_t fit = std::min(Draws.size(), MaxLive - std::min(MaxLive, Store.Count()));
  const TParticle born = BornParticle(EffectDef, {});
  size_t at = 0;
  try {
    Store.Reserve(fit);
    at = Store.Grow(fit, born);
  } catch (const std::bad_alloc&) {
    return false;
  }
  Split(fit, FillRun, [&](size_t Begin, size_t End) {
    TVertex speeds[FillRun];
    for (size_t run = Begin; run < End; run += FillRun) {
      const size_t n = std::min(End - run, FillRun);
      for (size_t k = 0; k < n; ++k) speeds[k] = SpeedFrom(EffectDef, Draws[run + k]);
      Store.FillBorn(at + run, born, speeds, n);
    }
  });
  return fit == Draws.size();
}

void cParticMan::ReportOutOfMemory() {
  if (OutOfMemoryReported) return;
  OutOfMemoryReported = true;
  Fire(OnEffOutOfMemory);
}

void cParticMan::RemoveDeadPartics() {
  std::lock_guard lock(FCriticalSection1);
  Store.RemoveDead();
}

// ---- Drawing (user-interface thread, rendering context current) ----

void cParticMan::Init() {
  GLfloat largest = 0;
  glGetFloatv(GL_POINT_SIZE_MAX_ARB, &largest);
  MaxParSize = std::min(largest, 100.0f);
  ReadTextureImage("particle.jpg", ParticleTex, true);
}

void cParticMan::Draw() {
  if (CopyForDrawing()) DrawCopied();
}

bool cParticMan::CopyForDrawing() {
  // Growing the copy takes fresh memory, which the system must make ready (in huge pages,
  // at once, as for the store). That is done before the lock is taken, so that the tick need
  // not wait for it, for the particles the store has room for: a burst makes room for all of
  // its own, then stores them batch by batch, letting go of the lock in between. Under the
  // lock the copy grows only if the store grew meanwhile.
  const auto grow = [this](size_t Count) {
    for (auto [items, n] : {std::pair{&DrawPos, 3 * Count}, {&DrawColor, 4 * Count}}) {
      const size_t had = items->size();
      if (had >= n) continue;
      items->resize(n);
      BigPrefault(items->data() + had, (n - had) * sizeof(float));
    }
  };
  size_t room = 0;
  {
    std::lock_guard<std::mutex> hold(FCriticalSection1);
    room = std::min(Store.Capacity(), MaxLive);
  }
  grow(room);
  std::lock_guard<std::mutex> hold(FCriticalSection1);
  if (Store.Empty()) return false;
  const size_t count = Store.Count();
  grow(count);
  DrawSize = MaxParSize * static_cast<float>(Store.Def[0].Size);  // one size for the effect
  const uint16_t* life = Store.Life.data();
  const double *x = Store.Move[mcPosX].data(), *y = Store.Move[mcPosY].data(),
               *z = Store.Move[mcPosZ].data();
  float* pos = DrawPos.data();
  float* color = DrawColor.data();
  size_t shown = 0;
  for (size_t i = 0; i < count; ++i) {
    if (life[i] == 0) continue;  // dead, waiting for the purge
    const TGlColor& c = Store.Def[i].Color;
    pos[3 * shown] = static_cast<float>(x[i]);
    pos[3 * shown + 1] = static_cast<float>(y[i]);
    pos[3 * shown + 2] = static_cast<float>(z[i]);
    color[4 * shown] = c.R;
    color[4 * shown + 1] = c.G;
    color[4 * shown + 2] = c.B;
    color[4 * shown + 3] = c.A;
    ++shown;
  }
  DrawCount = shown;
  return true;
}

void cParticMan::DrawCopied() {
  glDepthMask(GL_FALSE);  // particles hide behind the room but not behind each other
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  const GLfloat attenuation[3] = {1.0f, 0.01f, 0.0002f};
  glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION_ARB, attenuation);
  glPointParameterf(GL_POINT_FADE_THRESHOLD_SIZE_ARB, 60.0f);
  glPointParameterf(GL_POINT_SIZE_MIN_ARB, 5.0f);
  glPointParameterf(GL_POINT_SIZE_MAX_ARB, MaxParSize);
  glPointSize(DrawSize);
  glEnable(GL_POINT_SPRITE_ARB);
  glTexEnvi(GL_POINT_SPRITE_ARB, GL_COORD_REPLACE_ARB, GL_TRUE);
  glBindTexture(GL_TEXTURE_2D, ParticleTex);
  // The float positions are what the driver makes of glVertex3d anyway. One call for all.
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, DrawPos.data());
  glColorPointer(4, GL_FLOAT, 0, DrawColor.data());
  glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(DrawCount));
  glPopClientAttrib();
  glDisable(GL_POINT_SPRITE_ARB);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
}
