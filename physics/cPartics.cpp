#include "physics/cPartics.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <new>

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include "core/uTicks.h"
#include "render/dglTextures.h"
#include "physics/cPlanes.h"

cParticMan* ParticMan = nullptr;

namespace {
constexpr size_t PoolBlockSize = 4096;
constexpr int PurgeEvery = 5;              // ticks between purges of dead particles
constexpr double StageWeight = 0.1666666666667;  // the six stages' weights sum to 10 of these
constexpr double StepFactor = 10;

// Own acceleration, pull and drag at velocity W.
TVertex Acceleration(TVertex Own, TVertex W) {
  const double q = (std::fabs(W.X) + std::fabs(W.Y) + std::fabs(W.Z)) * DragFactor / DragDivisor;
  return {Own.X - W.X * q, Own.Y - W.Y * q, Own.Z - BasePull - W.Z * q};
}
}  // namespace

size_t DefaultParticleCap() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return MaxParticleCap;
  const size_t bytes = static_cast<size_t>(pages) * static_cast<size_t>(pageSize);
  return std::min(bytes / 4 / BytesPerParticle, MaxParticleCap);
}

TParticle* cParticPool::Take() {
  if (fFree.empty()) {
    if (fBlocks.empty() || fBlockUsed == PoolBlockSize) {
      fFree.reserve((fBlocks.size() + 1) * PoolBlockSize);
      fBlocks.push_back(std::make_unique<TParticle[]>(PoolBlockSize));
      fBlockUsed = 0;
    }
    ++fLive;
    return &fBlocks.back()[fBlockUsed++];
  }
  TParticle* p = fFree.back();
  fFree.pop_back();
  ++fLive;
  return p;
}

void cParticPool::Give(TParticle* P) {
  fFree.push_back(P);
  --fLive;
}

void MoveParticle(TMoveInfo& Move) {
  const double dt = TickInterval;
  const TVertex v = Move.Speed;
  const auto k = [&](TVertex w) { return VecScale(Acceleration(Move.Accel, w), dt); };
  const TVertex k1 = k(v);
  const TVertex k2 = k(VecAdd(v, VecScale(k1, 0.5)));
  const TVertex k3 = k(VecAdd(v, VecScale(k2, 0.5)));
  const TVertex k4 = k(VecAdd(v, VecScale(k3, 0.5)));
  const TVertex k5 = k(VecAdd(v, VecScale(k4, 0.5)));
  const TVertex k6 = k(VecAdd(v, k5));
  const TVertex inner = VecAdd(VecAdd(VecAdd(k2, k3), k4), k5);
  const TVertex sum = VecAdd(VecAdd(k1, VecScale(inner, 2)), k6);
  const TVertex d = VecScale(VecScale(VecScale(v, dt), StepFactor), StageWeight);
  Move.Stp = VecLength(d);
  Move.Dir = VecNormalize(d);
  Move.CurPos = VecAdd(Move.CurPos, d);
  Move.BakSpd = v;
  Move.Speed = VecAdd(v, VecScale(sum, StageWeight));
}

cParticMan::cParticMan(const cPlaneMan& Planes, size_t MaxLive) : Planes(Planes), MaxLive(MaxLive) {}

cParticMan::~cParticMan() {
  Running.store(rsIdle, std::memory_order_release);
  std::lock_guard lock(FCriticalSection1);
  PartList.First();
  while (!PartList.Eof()) {
    Pool.Give(static_cast<TParticle*>(PartList.Current()));
    PartList.Delete();
  }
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

void cParticMan::Update() {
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
  if (PartList.IsEmpty()) {
    TRunState expected = rsWaiting;
    if (Running.compare_exchange_strong(expected, rsCompleted, std::memory_order_acq_rel))
      Fire(OnEffCompleted);
    return;
  }
  for (PartList.First(); !PartList.Eof(); PartList.Next()) {
    auto* p = static_cast<TParticle*>(PartList.Current());
    if (p->Move.Life == 0) continue;
    --p->Move.Life;
    MoveParticle(p->Move);
    Planes.CheckCollision(p->Def, p->Move);
  }
}

void cParticMan::CreatePartics() {
  EffectDef._PartCount += EffectDef.PartNumber;  // 32-bit on purpose: the sum must round alike
  if (!(EffectDef._PartCount >= 1)) return;
  // Default rounding mode: nearest, halves to even. The fraction is dropped, not carried.
  const double n = std::nearbyint(static_cast<double>(EffectDef._PartCount));
  EffectDef._PartCount = 0;
  for (double i = 0; i < n; ++i) {
    if (!StoreParticle(MakeParticle())) {
      ReportOutOfMemory();
      return;
    }
  }
}

TParticle cParticMan::MakeParticle() const {
  const TEffDef& e = EffectDef;
  TParticle p;
  p.Def.Size = e.PartSize;
  p.Def.BounceFactor = e.BounceFactor;
  p.Def.GripFactor = e.GripFactor;
  p.Def.Color = e.PartColor;
  TMoveInfo& m = p.Move;
  m.Life = static_cast<uint16_t>(uint32_t{e.PartLife} * TicksPerSecond / 1000);
  // A negative random spread sends the particle the opposite way.
  const double spread = e.ExploMode ? e.ExploExpa / 2 : (RandomUniform() - 0.5) * e.ExploExpa;
  m.Speed = VecAdd(VecScale(RandomUnitVector(), spread), e.IniVel);
  m.Dir = VecNormalize(m.Speed);
  m.Stp = VecLength(m.Speed);
  m.Accel = e.IniAcc;
  m.CurPos = e.IniPos;
  m.BakSpd = m.Speed;
  return p;
}

bool cParticMan::StoreParticle(const TParticle& Rec) {
  std::lock_guard lock(FCriticalSection1);
  if (Pool.Live() >= MaxLive) return false;
  TParticle* p = nullptr;
  try {
    p = Pool.Take();
    *p = Rec;
    PartList.Add(p);  // leaves the list unchanged when its node cannot be had
  } catch (const std::bad_alloc&) {
    if (p) Pool.Give(p);
    return false;
  }
  return true;
}

void cParticMan::ReportOutOfMemory() {
  if (OutOfMemoryReported) return;
  OutOfMemoryReported = true;
  Fire(OnEffOutOfMemory);
}

void cParticMan::RemoveDeadPartics() {
  std::lock_guard lock(FCriticalSection1);
  PartList.First();
  while (!PartList.Eof()) {
    auto* p = static_cast<TParticle*>(PartList.Current());
    if (p->Move.Life == 0) {
      Pool.Give(p);
      PartList.Delete();
    } else {
      PartList.Next();
    }
  }
}

// ---- Drawing (user-interface thread, rendering context current) ----

void cParticMan::Init() {
  GLfloat largest = 0;
  glGetFloatv(GL_POINT_SIZE_MAX_ARB, &largest);
  MaxParSize = std::min(largest, 100.0f);
  ReadTextureImage("particle.jpg", ParticleTex, true);
}

void cParticMan::Draw() {
  {
    std::lock_guard<std::mutex> hold(FCriticalSection1);
    if (PartList.IsEmpty()) return;  // no graphics state touched at all
  }
  glDepthMask(GL_FALSE);  // particles hide behind the room but not behind each other
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  const GLfloat attenuation[3] = {1.0f, 0.01f, 0.0002f};
  glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION_ARB, attenuation);
  glPointParameterf(GL_POINT_FADE_THRESHOLD_SIZE_ARB, 60.0f);
  glPointParameterf(GL_POINT_SIZE_MIN_ARB, 5.0f);
  glPointParameterf(GL_POINT_SIZE_MAX_ARB, MaxParSize);
  float size = 0;
  {
    std::lock_guard<std::mutex> hold(FCriticalSection1);
    PartList.First();
    if (!PartList.Eof()) size = MaxParSize * static_cast<float>(static_cast<TParticle*>(PartList.Current())->Def.Size);
  }
  glPointSize(size);  // every particle of an effect shares the first one's size
  glEnable(GL_POINT_SPRITE_ARB);
  glTexEnvi(GL_POINT_SPRITE_ARB, GL_COORD_REPLACE_ARB, GL_TRUE);
  glBindTexture(GL_TEXTURE_2D, ParticleTex);
  glBegin(GL_POINTS);
  {
    std::lock_guard<std::mutex> hold(FCriticalSection1);
    for (PartList.First(); !PartList.Eof(); PartList.Next()) {
      const TParticle& p = *static_cast<const TParticle*>(PartList.Current());
      if (p.Move.Life == 0) continue;
      glColor4f(p.Def.Color.R, p.Def.Color.G, p.Def.Color.B, p.Def.Color.A);
      glVertex3d(p.Move.CurPos.X, p.Move.CurPos.Y, p.Move.CurPos.Z);
    }
  }
  glEnd();
  glDisable(GL_POINT_SPRITE_ARB);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
}
