#include "physics/cPartics.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <thread>

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include "core/uTicks.h"
#include "render/dglTextures.h"
#include "physics/cPartStepper.h"
#include "physics/cPlanes.h"

cParticMan* ParticMan = nullptr;

namespace {
constexpr int PurgeEvery = 5;              // ticks between purges of dead particles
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

// The first particle from From on (Count if none) whose birth number is a multiple of Every,
// a power of two; From is 0 or follows a picked particle. Birth numbers rise by one a birth
// along the store, so after a picked particle the next lies Every places on unless the purge
// closed gaps in between: that place is looked at first, and the walk goes particle by
// particle only where gaps were closed, so a thinned copy touches little beyond the particles
// it draws.
size_t NextPicked(const uint16_t* Serial, size_t Count, size_t From, uint32_t Every) {
  const auto skip = static_cast<uint16_t>(Every - 1);
  if (From > 0 && From - 1 + Every < Count &&
      Serial[From - 1 + Every] == static_cast<uint16_t>(Serial[From - 1] + Every))
    return From - 1 + Every;
  while (From < Count && (Serial[From] & skip) != 0) ++From;
  return From;
}
}  // namespace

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
    : Planes(Planes), MaxLive(MaxLive), Stepper(std::make_unique<cPartStepper>(Store, Planes)) {}

cParticMan::~cParticMan() {
  Running.store(rsIdle, std::memory_order_release);
  std::lock_guard lock(FCriticalSection1);
  Store.Clear();
}

void cParticMan::CreateEffect(const TEffDef& EffDef) {
  const auto emit = FEmitLock.Hold();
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

void cParticMan::ClearEffect() {
  bool wasRunning = false;
  {
    const auto emit = FEmitLock.Hold();
    FEmitLock.Cancel();  // a burst in progress stores no further batch
    std::lock_guard lock(FCriticalSection1);
    // The tick changes the state only under one of the two locks.
    wasRunning = IsRunning();
    if (wasRunning) Running.store(rsCompleted, std::memory_order_release);
    Store.Release();  // the drawing copy follows at the next frame (CopyForDrawing)
  }
  if (wasRunning) Fire(OnEffCompleted);
}

bool cParticMan::ChangeEffect(const TEffDef& EffDef) {
  const auto emit = FEmitLock.Hold();
  if (State() != rsEmitting || EffectDef.EffType != EffFountain || EffDef.EffType != EffFountain) return false;
  const float owed = EffectDef._PartCount;  // the emission keeps its rhythm
  EffectDef = EffDef;
  EffectDef._PartCount = owed;
  return true;
}

bool cParticMan::EmitsFountain() const {
  const auto emit = FEmitLock.Hold();
  return State() == rsEmitting && EffectDef.EffType == EffFountain;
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
  if (!IsaSupported(Isa)) return false;
  Stepper->SetIsa(Isa);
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
  double births = 0;
  uint64_t burst = 0;
  TSlots slots;
  {
    const auto emit = FEmitLock.Hold();
    if (Running.load(std::memory_order_acquire) != rsEmitting) {
      std::vector<TSpeedDraws>().swap(Draws);  // nothing more to emit: the last batch's room goes
      return;
    }
    if (EffectDef.EffType == EffExplosion) {
      // A StopEffect racing with this tick may have ended emission first: then no burst.
      TRunState expected = rsEmitting;
      if (!Running.compare_exchange_strong(expected, rsWaiting, std::memory_order_acq_rel)) return;
      Fire(OnEffWaiting);
    }
    births = TakeBirths();
    if (births == 0) return;
    burst = FEmitLock.Burst();
    slots = ReserveFor(births);  // under the emission lock: a Clear then releases what it took
  }
  CreatePartics(births, burst, slots);
}

double cParticMan::TakeBirths() {
  EffectDef._PartCount += EffectDef.PartNumber;  // 32-bit on purpose: the sum must round alike
  if (!(EffectDef._PartCount >= 1)) return 0;
  // Default rounding mode: nearest, halves to even. The fraction is dropped, not carried.
  const double births = std::nearbyint(static_cast<double>(EffectDef._PartCount));
  EffectDef._PartCount = 0;
  return births;
}

void cParticMan::StepParticles() {
  std::lock_guard lock(FCriticalSection1);
  const size_t count = Store.Count();
  if (count == 0) {
    TRunState expected = rsWaiting;
    if (Running.compare_exchange_strong(expected, rsCompleted, std::memory_order_acq_rel)) {
      Store.Release();  // the drawing copy follows at the next frame (CopyForDrawing)
      Fire(OnEffCompleted);
    }
    return;
  }
  Store.SetStepDt(TickInterval);
  Stepper->BeginTick();
  Split(count, StepBlock, [this](size_t Begin, size_t End) { Stepper->StepRange(Begin, End); });
  Stepper->EndTick();
}

void cParticMan::Split(size_t Count, size_t Unit, const std::function<void(size_t, size_t)>& Job) {
  const size_t threads = std::min<size_t>(StepThreads, std::max<size_t>(Count / MinPerThread, 1));
  if (threads == 1) {
    Job(0, Count);
    return;
  }
  if (!Workers) Workers = std::make_unique<cWorkers>(StepThreads);
  // Handed out in chunks of whole units (Share); the chunks touch disjoint particles.
  const size_t units = (Count + Unit - 1) / Unit;
  // Several chunks a thread even when there are few units, so that the last is short.
  const size_t chunk = std::clamp<size_t>(units / (threads * 4), 1, SplitChunk);
  Workers->Share(units, chunk, static_cast<int>(threads),
                 [&](size_t First, size_t End) { Job(First * Unit, std::min(Count, End * Unit)); });
}

void cParticMan::CreatePartics(double Births, uint64_t Burst, const TSlots& Slots) {
  double left = Births;
  // A helper prepares the burst's memory while this thread draws the velocities; it stops
  // between arrays when the burst ends early.
  std::jthread prefault;
  if (StepThreads > 1 && left >= double(MinBurstPrefault))
    prefault = std::jthread([&Slots](std::stop_token Stop) {
      for (const auto& [at, bytes] : Slots)
        if (!Stop.stop_requested()) BigPrefault(at, bytes);
    });
  while (left > 0) {
    const auto batch = FEmitLock.NextBatch(Burst);
    if (!batch.owns_lock()) return;  // cleared: what it stored went with the rest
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

cParticMan::TSlots cParticMan::ReserveFor(double Births) {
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

// Birth numbers wrap at 2^16: every k-th of them stays every k-th across the wrap.
static_assert((uint32_t{1} << 16) % MaxDrawEvery == 0);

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
  // The lock is taken through the emission lock: a burst takes the particle lock again and
  // again, batch after batch, and a frame waiting for it alone could wait for the whole burst.
  size_t room = 0;
  {
    const auto turn = FEmitLock.Hold();
    std::lock_guard<std::mutex> hold(FCriticalSection1);
    room = std::min(Store.Capacity(), MaxLive);
  }
  if (room == 0 && DrawPos.capacity() > 0) {  // the last effect is over and released its store
    TBigArray<float>().swap(DrawPos);
    TBigArray<float>().swap(DrawColor);
    BigTrim();  // with what the graphics driver let go of since
  }
  grow(room);
  const auto turn = FEmitLock.Hold();
  std::lock_guard<std::mutex> hold(FCriticalSection1);
  DrawLive = DrawCount = 0;
  DrawEvery = 1;
  if (Store.Empty()) return false;
  const size_t count = Store.Count();
  while (DrawEvery < MaxDrawEvery && (count + DrawEvery - 1) / DrawEvery > DrawLimit) DrawEvery *= 2;
  grow(count);
  // One size for the whole effect, the newest particle's: a size changed while a fountain runs
  // shows at once on every particle rather than after the last older one is gone.
  DrawSize = MaxParSize * static_cast<float>(Store.OwnDef(count - 1).Size);
  // While the Def is shared, a particle's colour is one of a few, worked out once.
  TGlColor shared[ccFaded + FadeSpan];
  if (Store.DefShared())
    for (int code = 0; code < ccFaded + FadeSpan; ++code)
      shared[code] = ColourOf(Store.SharedDef().Color, static_cast<uint8_t>(code));
  const uint16_t* life = Store.Life.data();
  const uint16_t* serial = Store.Serial.data();
  const double *x = Store.Move[mcPosX].data(), *y = Store.Move[mcPosY].data(),
               *z = Store.Move[mcPosZ].data();
  float* pos = DrawPos.data();
  float* color = DrawColor.data();
  const auto every = static_cast<float>(DrawEvery);
  // Counted in a loop of its own, which runs many particles per instruction: the tick waits
  // while the copy holds the lock, and a thinned copy then touches only the drawn ones.
  size_t live = 0;
  for (size_t i = 0; i < count; ++i) live += life[i] > 0;
  size_t shown = 0;
  // The particles whose birth numbers are multiples of DrawEvery: the same ones frame after
  // frame, whatever the purges remove around them, and those of a thinner picture among them.
  const auto next = [&](size_t From) { return NextPicked(serial, count, From, DrawEvery); };
  for (size_t i = next(0); i < count; i = next(i + 1)) {
    if (life[i] == 0) continue;  // dead, waiting for the purge
    const TGlColor c = Store.DefShared() ? shared[Store.Colour[i]] : Store.ColourAt(i);
    pos[3 * shown] = static_cast<float>(x[i]);
    pos[3 * shown + 1] = static_cast<float>(y[i]);
    pos[3 * shown + 2] = static_cast<float>(z[i]);
    color[4 * shown] = c.R * every;
    color[4 * shown + 1] = c.G * every;
    color[4 * shown + 2] = c.B * every;
    color[4 * shown + 3] = c.A;
    ++shown;
  }
  DrawCount = shown;
  DrawLive = live;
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
  // A thinned copy's colours go past 1: unclamped, the sprite's texture still shapes them
  // before the framebuffer saturates.
  if (DrawEvery > 1) glClampColor(GL_CLAMP_VERTEX_COLOR, GL_FALSE);
  // The float positions are what the driver makes of glVertex3d anyway. One call for all.
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, DrawPos.data());
  glColorPointer(4, GL_FLOAT, 0, DrawColor.data());
  glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(DrawCount));
  glPopClientAttrib();
  if (DrawEvery > 1) glClampColor(GL_CLAMP_VERTEX_COLOR, GL_TRUE);
  glDisable(GL_POINT_SPRITE_ARB);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
}
