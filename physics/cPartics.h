// The particle manager: runs one effect at a time (an explosion or a fountain), emits,
// integrates, collides, ages and purges particles on the simulation tick, and draws them as
// additively blended point sprites on the user-interface thread.
//
// Threads: Update runs on the simulation thread (or once on the UI thread for a single
// step; never two at a time). FCriticalSection1 guards PartList and every particle record.
// Running is one atomic byte; CreateEffect publishes EffectDef before rsEmitting.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/uList.h"
#include "core/uTypes.h"

class cPlaneMan;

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

struct TParticle {
  TDefInfo Def;
  TMoveInfo Move;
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
// Bytes one stored particle costs: its record, its list node and its free-slot entry.
constexpr size_t BytesPerParticle = sizeof(TParticle) + sizeof(TData) + sizeof(TParticle*);
// A quarter of the physical memory in particles, at most MaxParticleCap.
size_t DefaultParticleCap();

// Particle records in blocks, handed out in birth order; a freed slot is reused by the next
// birth, so a long-running effect allocates only while it grows and nothing per tick.
class cParticPool {
 public:
  TParticle* Take();         // throws std::bad_alloc when a new block cannot be had
  void Give(TParticle* P);   // never allocates
  size_t Live() const { return fLive; }

 private:
  std::vector<std::unique_ptr<TParticle[]>> fBlocks;
  size_t fBlockUsed = 0;
  std::vector<TParticle*> fFree;  // capacity kept at the number of slots, so Give cannot grow it
  size_t fLive = 0;
};

class cParticMan {
 public:
  // MaxLive bounds the particles stored at once; emission beyond it is refused and reported
  // through OnEffOutOfMemory.
  explicit cParticMan(const cPlaneMan& Planes, size_t MaxLive = DefaultParticleCap());
  virtual ~cParticMan();
  cParticMan(const cParticMan&) = delete;
  cParticMan& operator=(const cParticMan&) = delete;

  void Init();  // needs the current OpenGL context: largest point size, sprite texture
  void CreateEffect(const TEffDef& EffDef);
  void StopEffect();
  bool IsRunning() const;
  void Update();
  void Draw();

  TParticEvent OnEffWaiting;
  TParticEvent OnEffCompleted;
  // Fires once per effect when particles could not be stored (memory or the live-particle
  // bound); the particles emitted before stay.
  TParticEvent OnEffOutOfMemory;

  // Read access for tests and the drawing; take FCriticalSection1 around the walk.
  std::mutex FCriticalSection1;
  cList PartList;
  TRunState State() const { return Running.load(std::memory_order_acquire); }

  float MaxParSize = 0;
  uint32_t ParticleTex = 0;

 private:
  void Emit();
  void StepParticles();
  void CreatePartics();
  TParticle MakeParticle() const;
  bool StoreParticle(const TParticle& Rec);  // false when memory or the bound refuses it
  void ReportOutOfMemory();
  void RemoveDeadPartics();
  void Fire(const TParticEvent& Event) { if (Event) Event(*this); }

  const cPlaneMan& Planes;
  const size_t MaxLive;
  std::atomic<TRunState> Running{rsIdle};
  int32_t FreeCnt = 0;
  // EffectDef and OutOfMemoryReported are written by CreateEffect before it publishes
  // rsEmitting, and by the tick only while emitting.
  TEffDef EffectDef;
  bool OutOfMemoryReported = false;
  cParticPool Pool;  // guarded by FCriticalSection1, like the list
};

// The program's particle manager; set by the scene.
extern cParticMan* ParticMan;

// One tick of integration of one particle (pull, drag, six-stage velocity update, step).
void MoveParticle(TMoveInfo& Move);
