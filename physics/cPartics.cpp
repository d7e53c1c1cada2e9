#include "physics/cPartics.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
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
constexpr size_t EmitBatch = 4096;  // particles made outside the lock, then stored in one hold
// Births from which a helper thread prepares the memory: a smaller burst costs less than
// starting the thread.
constexpr size_t MinBurstPrefault = 50000;

// Forced inline: the stepping loop vectorises only when nothing in it is a call.
#define SF_INLINE inline __attribute__((always_inline))

// One stage's increment: own acceleration, pull and drag at velocity W, over the tick Dt.
SF_INLINE TVertex Increment(TVertex Own, TVertex W, double Dt) {
  const double q = (std::fabs(W.X) + std::fabs(W.Y) + std::fabs(W.Z)) * DragFactor / DragDivisor;
  return VecScale({Own.X - W.X * q, Own.Y - W.Y * q, Own.Z - BasePull - W.Z * q}, Dt);
}

// What one tick makes of a particle's motion.
struct TStep {
  TVertex Speed, Dir, Pos;
  double Stp;
};

// The integrator of one particle, shared by MoveParticle and the stepping loop so that both
// perform the same operations in the same order. Everything here is inline (VecLength and
// VecNormalize written out, with their very arithmetic) so that the loop vectorises.
SF_INLINE TStep Integrate(TVertex V, TVertex Accel, TVertex Pos, double Dt) {
  const TVertex k1 = Increment(Accel, V, Dt);
  const TVertex k2 = Increment(Accel, VecAdd(V, VecScale(k1, 0.5)), Dt);
  const TVertex k3 = Increment(Accel, VecAdd(V, VecScale(k2, 0.5)), Dt);
  const TVertex k4 = Increment(Accel, VecAdd(V, VecScale(k3, 0.5)), Dt);
  const TVertex k5 = Increment(Accel, VecAdd(V, VecScale(k4, 0.5)), Dt);
  const TVertex k6 = Increment(Accel, VecAdd(V, k5), Dt);
  const TVertex inner = VecAdd(VecAdd(VecAdd(k2, k3), k4), k5);
  const TVertex sum = VecAdd(VecAdd(k1, VecScale(inner, 2)), k6);
  const TStepShape shape = StepShape(V, Dt);
  TStep s;
  s.Stp = shape.Stp;
  s.Dir = shape.Dir;
  s.Pos = VecAdd(Pos, shape.D);
  s.Speed = VecAdd(V, VecScale(sum, StageWeight));
  return s;
}

}  // namespace

// One block of particles as the stepping loop leaves it: which ones moved, their steps'
// directions and lengths (the store derives these from BakSpd, so they live here only while
// the block is screened), and the screen's verdict.
struct TStepBlock {
  double DirX[StepBlock], DirY[StepBlock], DirZ[StepBlock], Stp[StepBlock];
  uint8_t Moved[StepBlock];
  uint16_t Screen[StepBlock];  // bit n: MayCross for slot n
  // The moved particles with exactly one candidate quad, by quad (their index in the block).
  uint16_t Alone[PlaneCount][StepBlock];
  size_t AloneCount[PlaneCount];
  // What CountsAlone made of each of those, by index in the block.
  double HitX[StepBlock], HitY[StepBlock], HitZ[StepBlock];
  uint8_t Counts[StepBlock];
  uint8_t Slow[StepBlock];  // BakSpd at or below StopSpeed: rests whatever its bounce factor
};

namespace {

// One candidate quad only: most collisions are particles lying on one quad, and these are
// resolved together, several per instruction.
bool Alone(uint16_t Screen) { return Screen != 0 && (Screen & (Screen - 1)) == 0; }

// Moves the particles Begin..End-1 of the store one tick (those alive) and screens each
// moved step against every quad, into B. Each component is a contiguous array and every
// particle is independent, so the compiler steps several particles per instruction; it is
// built once per instruction set below.
template <bool AccelShared>
SF_INLINE void MoveAndScreenBody(cPartStore& S, const cPlaneMan& Planes, size_t Begin,
                                 size_t End, TStepBlock& B) {
  const double dt = S.StepDt();
  const size_t n = End - Begin;
  uint16_t* life = S.Life.data() + Begin;
  TStepFrom* from = S.StepFrom.data() + Begin;
  const auto at = [&S, Begin](int C) { return S.Move[C].data() + Begin; };
  double *sx = at(mcSpeedX), *sy = at(mcSpeedY), *sz = at(mcSpeedZ);
  // While shared, the acceleration arrays are empty.
  const double *ax = AccelShared ? nullptr : at(mcAccelX), *ay = AccelShared ? nullptr : at(mcAccelY),
               *az = AccelShared ? nullptr : at(mcAccelZ);
  const TVertex shared = S.SharedAccel();
  double *px = at(mcPosX), *py = at(mcPosY), *pz = at(mcPosZ);
  double *bx = at(mcBakX), *by = at(mcBakY), *bz = at(mcBakZ);
  // A dead particle keeps every value: selecting the old one keeps the loop branch-free.
  const auto put = [](auto& To, bool Live, auto New) { To = Live ? New : To; };
#pragma GCC ivdep
  for (size_t k = 0; k < n; ++k) {
    const bool live = life[k] > 0;
    B.Moved[k] = live;
    life[k] = static_cast<uint16_t>(life[k] - live);
    const TVertex v{sx[k], sy[k], sz[k]};
    const TVertex accel = AccelShared ? shared : TVertex{ax[k], ay[k], az[k]};
    const TStep s = Integrate(v, accel, {px[k], py[k], pz[k]}, dt);
    put(px[k], live, s.Pos.X), put(py[k], live, s.Pos.Y), put(pz[k], live, s.Pos.Z);
    put(bx[k], live, v.X), put(by[k], live, v.Y), put(bz[k], live, v.Z);
    put(sx[k], live, s.Speed.X), put(sy[k], live, s.Speed.Y), put(sz[k], live, s.Speed.Z);
    put(from[k], live, spBakSpd);
    B.DirX[k] = s.Dir.X, B.DirY[k] = s.Dir.Y, B.DirZ[k] = s.Dir.Z, B.Stp[k] = s.Stp;
  }
  for (size_t k = 0; k < n; ++k) B.Screen[k] = 0;
  const double* pos[3] = {px, py, pz};
  const double* dir[3] = {B.DirX, B.DirY, B.DirZ};
  for (int q = 0; q < PlaneCount; ++q) {
    const TPlane4& plane = Planes.Planes[q];
    const int axis = NormalAxis(plane);
    const uint16_t bit = static_cast<uint16_t>(1u << q);
    if (axis < 0) {
#pragma GCC ivdep
      for (size_t k = 0; k < n; ++k)
        B.Screen[k] |= MayCross(plane, px[k], py[k], pz[k], B.DirX[k], B.DirY[k], B.DirZ[k], B.Stp[k]) ? bit : 0;
      continue;
    }
    const double sign = axis == 0 ? plane.Normal.X : axis == 1 ? plane.Normal.Y : plane.Normal.Z;
    const double atPlane = axis == 0 ? plane.Point.X : axis == 1 ? plane.Point.Y : plane.Point.Z;
    const double *p = pos[axis], *d = dir[axis];
#pragma GCC ivdep
    for (size_t k = 0; k < n; ++k)
      B.Screen[k] |= MayCount(sign * d[k], sign * (atPlane - p[k]), B.Stp[k]) ? bit : 0;
  }
}

// Sorts the moved particles with one candidate quad by that quad.
void SortAlone(size_t N, TStepBlock& B) {
  for (int q = 0; q < PlaneCount; ++q) B.AloneCount[q] = 0;
  for (size_t k = 0; k < N; ++k) {
    if (!B.Moved[k] || !Alone(B.Screen[k])) continue;
    const int q = __builtin_ctz(B.Screen[k]);
    B.Alone[q][B.AloneCount[q]++] = static_cast<uint16_t>(k);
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
    const uint16_t* alone = B.Alone[q];
#pragma GCC ivdep
    for (size_t j = 0; j < B.AloneCount[q]; ++j) {
      const size_t k = alone[j];
      double t;
      TVertex hit;
      B.Counts[k] = CountsAlone(plane, {px[k], py[k], pz[k]}, {B.DirX[k], B.DirY[k], B.DirZ[k]},
                                B.Stp[k], t, hit);
      B.HitX[k] = hit.X, B.HitY[k] = hit.Y, B.HitZ[k] = hit.Z;
      // VecLength's arithmetic, as Bounces applies it.
      B.Slow[k] = !(std::sqrt(bx[k] * bx[k] + by[k] * by[k] + bz[k] * bz[k]) > StopSpeed);
    }
  }
}

#define SF_MOVE_AND_SCREEN(Name, Target)                                                     \
  Target void Name(cPartStore& S, const cPlaneMan& P, size_t Begin, size_t End, TStepBlock& B) { \
    if (S.AccelShared())                                                                       \
      MoveAndScreenBody<true>(S, P, Begin, End, B);                                            \
    else                                                                                       \
      MoveAndScreenBody<false>(S, P, Begin, End, B);                                           \
    SortAlone(End - Begin, B);                                                                 \
    CrossAloneBody(S, P, Begin, B);                                                            \
  }
// Chosen by hand rather than by the loader: a loader-time choice would run before the thread
// sanitizer's runtime is up.
SF_MOVE_AND_SCREEN(MoveAndScreenBaseline, )
SF_MOVE_AND_SCREEN(MoveAndScreenAvx2, __attribute__((target("avx2"))))
SF_MOVE_AND_SCREEN(MoveAndScreenAvx512, __attribute__((target("avx512f"))))
#undef SF_MOVE_AND_SCREEN

using TMoveAndScreen = void (*)(cPartStore&, const cPlaneMan&, size_t, size_t, TStepBlock&);

bool Supported(TStepIsa Isa) {
  __builtin_cpu_init();
  switch (Isa) {
    case isaAvx512: return __builtin_cpu_supports("avx512f");
    case isaAvx2: return __builtin_cpu_supports("avx2");
    default: return true;
  }
}

TMoveAndScreen MoveAndScreenFor(TStepIsa Isa) {
  switch (Isa) {
    case isaAvx512: return MoveAndScreenAvx512;
    case isaAvx2: return MoveAndScreenAvx2;
    default: return MoveAndScreenBaseline;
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
  const TStep s = Integrate(v, Move.Accel, Move.CurPos, TickInterval);
  Move.Stp = s.Stp;
  Move.Dir = s.Dir;
  Move.CurPos = s.Pos;
  Move.BakSpd = v;
  Move.Speed = s.Speed;
}

TVertex NewSpeed(const TEffDef& EffDef) {
  // A negative random spread sends the particle the opposite way.
  const double spread =
      EffDef.ExploMode ? EffDef.ExploExpa / 2 : (RandomUniform() - 0.5) * EffDef.ExploExpa;
  return VecAdd(VecScale(RandomUnitVector(), spread), EffDef.IniVel);
}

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

cParticMan::cParticMan(const cPlaneMan& Planes, size_t MaxLive) : Planes(Planes), MaxLive(MaxLive) {}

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
  const size_t threads = std::min<size_t>(StepThreads, std::max<size_t>(count / MinPerThread, 1));
  if (threads == 1) {
    StepRange(0, count);
    return;
  }
  if (!Workers) Workers = std::make_unique<cWorkers>(StepThreads);
  // Whole blocks per part; the parts touch disjoint particles and read only the quads.
  const size_t blocks = (count + StepBlock - 1) / StepBlock;
  Workers->Run([&](int Part) {
    const size_t part = static_cast<size_t>(Part);
    if (part >= threads) return;
    const size_t begin = std::min(count, blocks * part / threads * StepBlock);
    const size_t end = std::min(count, blocks * (part + 1) / threads * StepBlock);
    StepRange(begin, end);
  });
}

// Move, then collide, each particle in turn: the screen only leaves out quads that could
// not count, and the particles are independent, so this is the plain per-particle loop.
void cParticMan::StepRange(size_t Begin, size_t End) {
  TStepBlock b;
  const TMoveAndScreen moveAndScreen = MoveAndScreenFor(StepIsa);
  for (size_t block = Begin; block < End; block += StepBlock) {
    const size_t end = std::min(End, block + StepBlock);
    moveAndScreen(Store, Planes, block, end, b);
    for (size_t i = block; i < end; ++i) {
      const size_t k = i - block;
      if (!b.Moved[k] || !b.Screen[k]) continue;
      if (Alone(b.Screen[k]))
        Settle(i, b, k);
      else
        Collide(i, b, k);
    }
  }
}

// Collide for a particle with one candidate quad, whose crossing the block has worked out.
void cParticMan::Settle(size_t I, const TStepBlock& B, size_t K) {
  if (!B.Counts[K]) return;
  if (B.Slow[K] || !(Store.Def[I].BounceFactor > PlaneEps))
    ComeToRest(I, {B.HitX[K], B.HitY[K], B.HitZ[K]}, B.Stp[K]);
  else
    Collide(I, B, K);
}

void cParticMan::ComeToRest(size_t I, TVertex Hit, double Stp) {
  Store.PutAtRest(I, Hit, Stp);
  // Only the fading alpha can change the colour of a particle that already has it.
  if (Store.RestColoured[I] && Store.Life[I] >= FadeSpan) return;
  TakeRestColor(Store.Def[I].Color, Store.Life[I]);
  Store.RestColoured[I] = 1;
}

// CheckCollision of particle I, whose step is K of block B, reading and writing only what
// the outcome needs: nothing when no crossing counts, the few rest values when it comes to
// rest, the whole particle when it bounces.
void cParticMan::Collide(size_t I, const TStepBlock& B, size_t K) {
  double bestT;
  TVertex hit;
  const int best = Planes.FirstCrossing(Store.Vertex(mcPosX, I), {B.DirX[K], B.DirY[K], B.DirZ[K]},
                                        B.Stp[K], B.Screen[K], bestT, hit);
  if (best < 0) return;
  if (!Bounces(Store.Def[I], Store.Vertex(mcBakX, I))) {
    ComeToRest(I, hit, B.Stp[K]);
    return;
  }
  TParticle p = Store.Get(I);
  Planes.Respond(p.Def, p.Move, best, bestT, hit);
  Store.Set(I, p);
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
  std::vector<TVertex> batch;
  while (left > 0) {
    // One particle beyond the room is still made (and refused), as the particle-by-particle
    // emission does, so that the random generator advances alike.
    const size_t make = static_cast<size_t>(std::min({left, double(EmitBatch), double(Room()) + 1}));
    batch.clear();
    for (size_t k = 0; k < make; ++k) batch.push_back(NewSpeed(EffectDef));
    if (!StoreParticles(batch)) {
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

bool cParticMan::StoreParticles(const std::vector<TVertex>& Batch) {
  std::lock_guard lock(FCriticalSection1);
  const size_t fit = std::min(Batch.size(), MaxLive - std::min(MaxLive, Store.Count()));
  try {
    Store.Reserve(fit);
    // Storing an acceleration unlike the stored particles' may allocate too.
    Store.AppendBorn(BornParticle(EffectDef, {}), Batch.data(), fit);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return fit == Batch.size();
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
  std::lock_guard<std::mutex> hold(FCriticalSection1);
  if (Store.Empty()) return false;
  const size_t count = Store.Count();
  DrawPos.resize(3 * count);  // grows only: after the first frames nothing is allocated here
  DrawColor.resize(4 * count);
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
