#include "physics/cPartStepper.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "physics/uDormancy.h"

namespace {
// A Def with only what a bounce reads of it.
TDefInfo WithFactors(TBounceFactors F) {
  TDefInfo def;
  def.BounceFactor = F.Bounce, def.GripFactor = F.Grip;
  return def;
}

// The velocity the step of particle K of block B started from.
TVertex StepStart(const TStepBlock& B, size_t K) { return {B.BakX[K], B.BakY[K], B.BakZ[K]}; }

bool IsZero(TVertex V) {
  return (std::bit_cast<uint64_t>(V.X) | std::bit_cast<uint64_t>(V.Y) | std::bit_cast<uint64_t>(V.Z)) == 0;
}
}  // namespace

void cPartStepper::BeginTick() {
  TKnownSteps known = KnownSteps(Store, Planes);
  std::vector<double> quads = QuadShapes(Planes);
  // A particle was proven dormant with the steps and quads of the tick it came to rest on.
  if (MayHaveDormant && (!SameSteps(known, Known) || quads != KnownQuads)) {
    Store.WakeAll();
    MayHaveDormant = false;
  }
  Known = known;
  KnownQuads = std::move(quads);
  // The wake step must cross nothing, and leave the position as it is (bar a zero's sign):
  // then the drawing copy, which reads positions only, needs no wake.
  const TKnownStep& wake = known.Step[0];
  Dormancy = known.On && wake.Quads == 0 && IsZero(wake.D);
  if (Dormancy) Store.SetWakeStep({wake.Speed, wake.D});
}

void cPartStepper::EndTick() {
  Store.CountTick();
  MayHaveDormant |= Dormancy;
}

// Move, then collide, block by block: the screen only leaves out quads that could not count,
// and the particles are independent (none reads another), so in whichever order the block's
// collisions are resolved, this is the plain per-particle loop.
// Each block is looked at one ahead, so that the memory has its awake particles ready.
void cPartStepper::StepRange(size_t Begin, size_t End) {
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
    kernels.MoveAndScreen(Store, Planes, Known, block, end, awake, b);
    resolve(block, b);
  }
  FlushBounces(kernels, bounces);
}

void cPartStepper::ResolveCollisions(size_t Begin, const TStepBlock& B, TBounceBatch& X) {
  for (int q = 0; q < PlaneCount; ++q)
    for (uint32_t j = 0; j < B.ByQuadCount[q]; ++j)
      Settle(Begin + B.ByQuad[q][j], B, B.ByQuad[q][j], q, X);
  for (uint32_t j = 0; j < B.ByQuadCount[SeveralRow]; ++j)
    Collide(Begin + B.ByQuad[SeveralRow][j], B, B.ByQuad[SeveralRow][j]);
}

// Collide for a particle whose only candidate is Quad, and whose crossing the block has
// worked out.
void cPartStepper::Settle(size_t I, const TStepBlock& B, size_t K, int Quad, TBounceBatch& X) {
  if (!B.Counts[K]) return;
  const TBounceFactors factors = Store.Factors(I);
  if (B.Slow[K] || !(factors.Bounce > PlaneEps)) {
    ComeToRest(I, {B.HitX[K], B.HitY[K], B.HitZ[K]}, StepStart(B, K));
    return;
  }
  // It bounces (Bounces holds: the same speed, the same factor). Its first bounce goes with
  // the batch; FlushBounces does the rest of Respond.
  const size_t j = X.N++;
  const TVertex n = Planes.Planes[Quad].Normal;
  X.Index[j] = I;
  X.NX[j] = n.X, X.NY[j] = n.Y, X.NZ[j] = n.Z;
  X.BakX[j] = B.BakX[K], X.BakY[j] = B.BakY[K], X.BakZ[j] = B.BakZ[K];
  X.Bounce[j] = factors.Bounce, X.Grip[j] = factors.Grip;
  X.T[j] = B.T[K], X.HitX[j] = B.HitX[K], X.HitY[j] = B.HitY[K], X.HitZ[j] = B.HitZ[K];
}

void cPartStepper::FlushBounces(const TStepKernels& Kernels, TBounceBatch& X) {
  Kernels.BounceBatch(Planes, X);
  for (size_t j = 0; j < X.N; ++j) {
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

void cPartStepper::ComeToRest(size_t I, TVertex Hit, TVertex BakSpd) {
  const bool repeats = Dormancy && RestRepeats(I, Hit, BakSpd);  // before the rest overwrites the step
  Store.PutAtRest(I, Hit);
  if (repeats) Store.MakeDormant(I);
  ColourAtRest(I);
}

void cPartStepper::ColourAtRest(size_t I) {
  // Only the fading alpha can change the colour of a particle that already has it.
  uint8_t& code = Store.Colour[I];
  const uint16_t life = Store.Life[I];
  if (code != ccOwn && life >= FadeSpan) return;
  code = static_cast<uint8_t>(life < FadeSpan ? ccFaded + life : ccRest);
}

// The next two ticks start from this rest: the wake step (zero speed is the first known
// step), then, from the second known velocity, a step that ends where this one did. If this
// step was that step (BakSpd has the bits of the second known velocity) and the two
// steps from Hit end where this step ended, the two ticks redo this step's collision from the
// very same state (what else the state holds, the step overwrites), so they end in this rest
// again, and so on for good: nothing they read changes until the quads or the steps do
// (BeginTick) or the rest colour starts to fade (WakeLife).
bool cPartStepper::RestRepeats(size_t I, TVertex Hit, TVertex BakSpd) const {
  const TKnownStep &wake = Known.Step[0], &back = Known.Step[1];
  const TVertex pos = Store.Vertex(mcPosX, I);
  const TVertex again = VecAdd(VecAdd(Hit, wake.D), back.D);
  const auto bits = [](double X) { return std::bit_cast<uint64_t>(X); };
  return bits(BakSpd.X) == back.Key[0] && bits(BakSpd.Y) == back.Key[1] && bits(BakSpd.Z) == back.Key[2] &&
         bits(again.X) == bits(pos.X) && bits(again.Y) == bits(pos.Y) && bits(again.Z) == bits(pos.Z);
}

// CheckCollision of particle I, whose step is K of block B.
void cPartStepper::Collide(size_t I, const TStepBlock& B, size_t K) {
  double bestT;
  TVertex hit;
  const int best = Planes.FirstCrossing(Store.Vertex(mcPosX, I), {B.DirX[K], B.DirY[K], B.DirZ[K]},
                                        B.Stp[K], static_cast<uint32_t>(B.Screen[K]), bestT, hit);
  if (best >= 0) Respond(I, B, K, best, bestT, hit);
}

// What the first crossing of particle I's step (K of block B), of quad Best at BestT and Hit,
// makes of it, reading and writing only what the outcome needs: the few rest values when it
// comes to rest, its motion when it bounces.
void cPartStepper::Respond(size_t I, const TStepBlock& B, size_t K, int Best, double BestT, TVertex Hit) {
  const TBounceFactors factors = Store.Factors(I);
  const TVertex bak = StepStart(B, K);
  if (!Bounces(WithFactors(factors), bak)) {
    ComeToRest(I, Hit, bak);
    return;
  }
  TMoveInfo m;
  m.Life = Store.Life[I];
  m.Speed = Store.Vertex(mcSpeedX, I);
  m.CurPos = Store.Vertex(mcPosX, I);
  m.BakSpd = bak;
  m.Dir = {B.DirX[K], B.DirY[K], B.DirZ[K]};
  m.Stp = B.Stp[K];
  StoreBounce(I, factors, m, Best, BestT, Hit);
}

// The plane manager's Respond, its recursion as a loop and the remainder of each step
// screened like any step. A bounce reads only the factors of a Def: the particle's own is
// fetched only if it comes to rest, to take the rest colour.
void cPartStepper::StoreBounce(size_t I, TBounceFactors Factors, TMoveInfo& M, int Best, double T, TVertex Hit) {
  TDefInfo def = WithFactors(Factors);
  while (Best >= 0 && Planes.Bounce(def, M, Best, T, Hit))
    Best = Planes.FirstCrossing(M.CurPos, M.Dir, M.Stp, Planes.MayCrossAll(M.CurPos, M.Dir, M.Stp), T, Hit);
  Store.SetMotion(I, M);
  if (Best >= 0) ColourAtRest(I);
}
