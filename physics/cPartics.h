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
#include <mutex>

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

class cParticMan {
 public:
  explicit cParticMan(const cPlaneMan& Planes);
  ~cParticMan();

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
  // The implementation adds its private members here.
  const cPlaneMan& PlaneMan;
  std::atomic<TRunState> Running{rsIdle};
  int32_t FreeCnt = 0;
  TEffDef EffectDef;
};

// One tick of integration of one particle (pull, drag, six-stage velocity update, step).
void MoveParticle(TMoveInfo& Move);
