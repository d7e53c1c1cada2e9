// The particle manager: runs one effect at a time (an explosion or a fountain), emits,
// integrates, collides, ages and purges particles on the simulation tick, and draws them as
// additively blended point sprites on the user-interface thread.
//
// Threads: Update runs on the simulation thread (or once on the UI thread for a single
// step; never two at a time). FCriticalSection1 guards the stored particles; the tick holds
// it for its whole stepping loop, which it may split over a few helper threads, every one
// of them computing exactly what the plain loop over the particles in birth order would.
// Running is one atomic byte; CreateEffect publishes EffectDef before rsEmitting.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "core/uTypes.h"
#include "physics/cPartStore.h"
#include "physics/cWorkers.h"
#include "physics/uEmitLock.h"

class cPlaneMan;
class cPartStepper;  // one tick of the stored particles

enum TEffType : uint8_t { EffExplosion = 0, EffFountain = 1 };

struct TEffDef {
  TEffType EffType = EffExplosion;
  TVertex IniPos;
  TVertex IniVel;
  TVertex IniAcc;
  double ExploExpa = 0;   // spread speed added in a random direction
  bool ExploMode = false;  // true: every particle gets ExploExpa / 2 ("Homogeneous")
  double PartSize = 0;
  float PartNumber = 0;  // explosion: burst size; fountain: particles per tick
  uint16_t PartLife = 0;  // milliseconds
  TGlColor PartColor;
  double BounceFactor = 0;
  double GripFactor = 0;
  float _PartCount = 0;  // emission accumulator; callers pass 0
};

// The random draws a newborn's velocity is made of (see DrawSpeed).
struct TSpeedDraws {
  double Spread = 0, Z = 0, Theta = 0;  // Spread is not drawn in ExploMode
};

enum TRunState : uint8_t { rsIdle = 0, rsEmitting = 1, rsWaiting = 2, rsCompleted = 3 };

class cParticMan;
// Optional event callback; it carries the sender and may be left empty. Handlers only post
// a notification and never take FCriticalSection1.
using TParticEvent = std::function<void(cParticMan& Sender)>;

// Drag and pull of the integrator, exactly these values.
constexpr double DragFactor = 0.001;
constexpr double DragDivisor = 1.4142;
constexpr double BasePull = 0.00072;

// Upper bound on stored particles whatever the memory: a count typed by the user must not
// turn into an allocation the system answers by killing the process.
constexpr size_t MaxParticleCap = size_t{1} << 24;
// Bytes one stored particle costs: its arrays in the store and its share of the drawing copy.
constexpr size_t BytesPerParticle = cPartStore::BytesEach + 7 * sizeof(float);
// A quarter of the physical memory in particles, at most MaxParticleCap.
size_t DefaultParticleCap();

// The instruction sets the stepping loop is built for: it moves two particles per
// instruction on the baseline, four with AVX2.
enum TStepIsa : uint8_t { isaBaseline, isaAvx2 };
TStepIsa BestStepIsa();  // the widest this processor runs

// Thinning never goes past every MaxDrawEvery-th particle: even the busiest frame shows some
// of the cloud.
constexpr uint32_t MaxDrawEvery = 4096;

// Stepping threads by default: the machine's cores, at most two (the tick and one helper).
int DefaultStepThreads();
// Fewer live particles than this per thread are stepped on fewer threads: waking a helper
// costs more than it saves (a wake-up costs tens of microseconds, about a thousand particles).
constexpr size_t DefaultMinPerThread = 5000;

class cParticMan {
 public:
  // MaxLive bounds the particles stored at once; emission beyond it is refused and reported
  // through OnEffOutOfMemory.
  explicit cParticMan(const cPlaneMan& Planes, size_t MaxLive = DefaultParticleCap());
  size_t LiveBound() const { return MaxLive; }  // the MaxLive it was made with
  virtual ~cParticMan();
  cParticMan(const cParticMan&) = delete;
  cParticMan& operator=(const cParticMan&) = delete;

  void Init();  // needs the current OpenGL context: largest point size, sprite texture
  void CreateEffect(const TEffDef& EffDef);
  void StopEffect();
  bool IsRunning() const;
  // Ends the effect in whatever state it is in and removes every particle at once, and gives
  // their memory back as a completed effect does (the drawing copy's at the next
  // CopyForDrawing). A burst the tick is storing stops after the batch in progress, which
  // goes too. Fires OnEffCompleted when an effect was running.
  void ClearEffect();
  // While a fountain emits, the particles born from now on are made by EffDef (a fountain
  // too); those in flight keep their own. False, and nothing changed, otherwise.
  bool ChangeEffect(const TEffDef& EffDef);
  bool EmitsFountain() const;
  void Update();
  void Draw();

  TParticEvent OnEffWaiting;
  TParticEvent OnEffCompleted;
  // Fires once per effect when particles could not be stored (memory or the live-particle
  // bound); the particles emitted before stay.
  TParticEvent OnEffOutOfMemory;

  // Drawing in two steps, which Draw runs in turn: CopyForDrawing takes a copy of the live
  // particles' positions and colours under the lock, waiting at most for one batch of a burst
  // (false, and no graphics state touched, when no particle is stored); DrawCopied submits
  // that copy with vertex arrays, lock free.
  bool CopyForDrawing();
  void DrawCopied();
  // Thinning for a frame that cannot afford every particle: the copy takes every k-th particle
  // born (by its birth number, so that a purge does not change which are drawn), for the
  // smallest power of two k (at most MaxDrawEvery) that leaves at most about MaxDrawn of them,
  // each k times brighter so that the additive picture keeps its light. Only the picture
  // changes. The default draws all.
  void SetDrawLimit(size_t MaxDrawn) { DrawLimit = std::max<size_t>(MaxDrawn, 1); }
  // Of the last copy: its k, the live particles, and how many of them it holds; with the
  // copy's positions (x, y, z each) and colours (r, g, b, a each) for checking the thinning.
  uint32_t DrawnEvery() const { return DrawEvery; }
  size_t LiveCount() const { return DrawLive; }
  size_t DrawnCount() const { return DrawCount; }
  const float* DrawnPositions() const { return DrawPos.data(); }
  const float* DrawnColors() const { return DrawColor.data(); }
  float DrawnSize() const { return DrawSize; }  // the point size of the last copy

  // The particles in birth order: index 0 is the oldest still stored, dead ones included
  // until the purge. Hold FCriticalSection1 around every use.
  std::mutex FCriticalSection1;
  size_t PartCount() const { return Store.Count(); }
  TParticle Particle(size_t Index) const { return Store.Get(Index); }
  void SetParticle(size_t Index, const TParticle& P) { Store.Set(Index, P); }
  size_t PartCapacity() const { return Store.Capacity(); }  // slots held without allocating
  // Particles lying still in a cycle the tick only counts down (see cPartStore).
  size_t DormantCount() const { return Store.DormantCount(); }

  TRunState State() const { return Running.load(std::memory_order_acquire); }

  // Threads that step the particles (1 = the tick's own thread only), and how many live
  // particles each must have at least before another thread is woken. Results never depend
  // on either. Not while a tick runs.
  void SetStepThreads(int Threads, size_t MinPerThread = DefaultMinPerThread);
  // The instruction set of the stepping loop (BestStepIsa at creation); false, and unchanged,
  // when the processor lacks it. Results never depend on it. Not while a tick runs.
  bool SetStepIsa(TStepIsa Isa);

  float MaxParSize = 0;
  uint32_t ParticleTex = 0;

 private:
  void Emit();
  // The particles this tick emits, taken out of the accumulator: none while it holds less
  // than one.
  double TakeBirths();
  void StepParticles();
  // Runs Job(Begin, End) over 0..Count-1 in chunks of whole units of Unit, each taken by
  // whichever stepping thread is free (only as many threads as have MinPerThread items each),
  // under the caller's lock.
  void Split(size_t Count, size_t Unit, const std::function<void(size_t, size_t)>& Job);
  // Where a burst's particles will be written, array by array.
  using TSlots = std::vector<std::pair<void*, size_t>>;
  // Stores Births newborns in Slots, batch by batch, until they are stored or Burst is
  // cancelled.
  void CreatePartics(double Births, uint64_t Burst, const TSlots& Slots);
  // Makes room for a burst; where its particles will be written (none when it failed).
  TSlots ReserveFor(double Births);
  size_t Room();  // particles the bound still admits
  // Stores the newborns of Draws; false when not all fit.
  bool StoreParticles();
  void ReportOutOfMemory();
  void RemoveDeadPartics();
  void Fire(const TParticEvent& Event) { if (Event) Event(*this); }

  const cPlaneMan& Planes;
  const size_t MaxLive;
  std::atomic<TRunState> Running{rsIdle};
  int32_t FreeCnt = 0;
  // Held by the tick while it decides what to emit and through each batch of a burst, and by
  // whoever changes what it emits (EffectDef) or ends it; taken before FCriticalSection1. A
  // batch lets go of FCriticalSection1 between drawing its velocities and storing them, so
  // only this lock keeps a Clear or a change from landing in the middle of one.
  mutable TEmitLock FEmitLock;
  // EffectDef and OutOfMemoryReported are written by CreateEffect before it publishes
  // rsEmitting, and by the tick only while emitting.
  TEffDef EffectDef;
  bool OutOfMemoryReported = false;
  cPartStore Store;  // guarded by FCriticalSection1
  std::vector<TSpeedDraws> Draws;  // the batch being emitted: tick thread only

  int StepThreads = DefaultStepThreads();
  size_t MinPerThread = DefaultMinPerThread;
  std::unique_ptr<cWorkers> Workers;  // started at the first tick that needs them
  std::unique_ptr<cPartStepper> Stepper;  // the stepping loop over Store, guarded as Store

  // The drawing copy: user-interface thread only.
  TBigArray<float> DrawPos;    // x, y, z per live particle
  TBigArray<float> DrawColor;  // r, g, b, a per live particle
  size_t DrawCount = 0;
  size_t DrawLive = 0;
  size_t DrawLimit = SIZE_MAX;
  uint32_t DrawEvery = 1;
  float DrawSize = 0;
};

// The program's particle manager; set by the scene.
extern cParticMan* ParticMan;

// One tick of integration of one particle (pull, drag, six-stage velocity update, step).
void MoveParticle(TMoveInfo& Move);

// A newly born particle of EffDef, drawing its spread from the program's random generator
// exactly as emission does (same draws, same order).
TParticle NewParticle(const TEffDef& EffDef);
// NewParticle in two halves: the velocity (all its draws), and the particle born with it.
TVertex NewSpeed(const TEffDef& EffDef);
TParticle BornParticle(const TEffDef& EffDef, TVertex Speed);
// NewSpeed in two halves in turn: its draws from the random generator (made in order, on one
// thread), and the velocity made of them (on any thread).
TSpeedDraws DrawSpeed(const TEffDef& EffDef);
TVertex SpeedFrom(const TEffDef& EffDef, const TSpeedDraws& Draws);
