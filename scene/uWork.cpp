#include "scene/uWork.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace {
TPlane4 Quad(const char* Name, TVertex Point, TVertex Normal, std::array<TVertex, 4> Points,
             std::array<TVertex, 4> Sides) {
  return {Point, Normal, Points, Sides, Name};
}

TVertex V(double X, double Y, double Z) { return MakeVertex(X, Y, Z); }
}  // namespace

std::array<TPlane4, PlaneCount> RoomQuads() {
  const TVertex px = V(1, 0, 0), nx = V(-1, 0, 0), py = V(0, 1, 0), ny = V(0, -1, 0);
  const TVertex pz = V(0, 0, 1), nz = V(0, 0, -1);
  // The panel rises along +Y at 45 degrees; its quads are exact unit vectors of these.
  const TVertex slope = V(0, 1, 1);
  const TVertex up = VecNormalize(slope), down = VecNormalize(VecNegate(slope));
  return {{
      // The room: floor and ceiling 0.2 inside the drawn ones, the wall at X = 1000.
      Quad("floor", V(0, 0, 0.2), pz,
           {V(-1000, -1000, 0.2), V(-1000, 1000, 0.2), V(1000, 1000, 0.2), V(1000, -1000, 0.2)},
           {px, ny, nx, py}),
      Quad("seil", V(0, 0, 999.8), nz,
           {V(-1000, 1000, 999.8), V(-1000, -1000, 999.8), V(1000, -1000, 999.8),
            V(1000, 1000, 999.8)},
           {px, py, nx, ny}),
      Quad("rwall", V(1000, 0, 500), nx,
           {V(1000, 1000, -1), V(1000, 1000, 1100), V(1000, -1000, 1100), V(1000, -1000, -1)},
           {ny, nz, py, pz}),
      // The cube: top 0.2 above the drawn top, sides on the drawn sides, no bottom.
      Quad("cflr", V(0, 0, 200.2), pz,
           {V(-100, -100, 200.2), V(-100, 100, 200.2), V(100, 100, 200.2), V(100, -100, 200.2)},
           {px, ny, nx, py}),
      Quad("clef", V(-100, 0, 100), nx,
           {V(-100, 100, 0), V(-100, 100, 200.2), V(-100, -100, 200.2), V(-100, -100, 0)},
           {ny, nz, py, pz}),
      Quad("crgt", V(100, 0, 100), px,
           {V(100, -100, 0), V(100, -100, 200.2), V(100, 100, 200.2), V(100, 100, 0)},
           {py, nz, ny, pz}),
      Quad("cfnt", V(0, -100, 100), ny,
           {V(-100, -100, 0), V(-100, -100, 200.2), V(100, -100, 200.2), V(100, -100, 0)},
           {px, nz, nx, pz}),
      Quad("cbak", V(0, 100, 100), py,
           {V(100, 100, 0), V(100, 100, 200.2), V(-100, 100, 200.2), V(-100, 100, 0)},
           {nx, nz, px, pz}),
      // The panel: upper quad 1.2 above the drawn upper face, lower quad on the lower face.
      Quad("plfr", V(250, 0, 101.2), VecNormalize(VecCross(px, slope)),
           {V(150, -101, 0.2), V(150, 101, 200.2), V(350, 101, 200.2), V(350, -101, 0.2)},
           {px, down, nx, up}),
      Quad("plbk", V(250, 0, 99), VecNormalize(VecCross(nx, slope)),
           {V(350, -100, -1), V(350, 100, 199), V(150, 100, 199), V(150, -100, -1)},
           {nx, down, px, up}),
  }};
}

cWork::cWork(TCtrl& Ctrl, std::atomic<bool>& FixedCam, TPostMessage Post)
    : Ctrl(Ctrl), FixedCam(FixedCam), Post(std::move(Post)) {
  // The plane manager comes first: the particle manager keeps a reference to it.
  fPlaneMan = std::make_unique<cPlaneMan>();
  fParticMan = std::make_unique<cParticMan>(*fPlaneMan);
  fParticMan->OnEffWaiting = [this](cParticMan& s) { EffWaitingHandler(s); };
  fParticMan->OnEffCompleted = [this](cParticMan& s) { EffCompletedHandler(s); };
  fParticMan->OnEffOutOfMemory = [this](cParticMan& s) { EffOutOfMemoryHandler(s); };
  const auto quads = RoomQuads();
  for (int i = 0; i < PlaneCount; ++i) fPlaneMan->AddPlane(i, quads[i]);
  PlaneMan = fPlaneMan.get();
  ParticMan = fParticMan.get();
}

cWork::~cWork() {
  StopTicks();
  if (ParticMan == fParticMan.get()) ParticMan = nullptr;
  fParticMan.reset();
  if (PlaneMan == fPlaneMan.get()) PlaneMan = nullptr;
  fPlaneMan.reset();
}

void cWork::StopTicks() {
  if (TicksStopped) return;
  while (Updating.exchange(true, std::memory_order_acquire))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  TicksStopped = true;
}

void cWork::Update() {
  if (Pause.load() && !Step.load()) return;
  // A tick already running (or a closing scene) keeps Step, so a pending step is carried
  // out by the next tick.
  if (Updating.exchange(true, std::memory_order_acquire)) return;
  Step.store(false);
  FreeCnt.fetch_add(1, std::memory_order_relaxed);
  fParticMan->Update();
  HandleJoystickButtons();
  Updating.store(false, std::memory_order_release);
}

void cWork::HandleJoystickButtons() {
  // Button 1 is Play while nothing runs; a press during an effect is dropped, not saved.
  if (Ctrl.Button1.load()) {
    if (!fParticMan->IsRunning()) Post(WM_PLAYSTOP);
    Ctrl.Button1.store(false);
  }
  // Button 2 switches the camera once per press: the joystick re-latches it while held.
  if (Ctrl.Button2.load()) {
    if (!Btn2Cnt) {
      Btn2Cnt = true;
      // The C key toggles it too, from the other thread: flip it in one atomic step.
      bool cam = FixedCam.load();
      while (!FixedCam.compare_exchange_weak(cam, !cam)) {
      }
    }
    Ctrl.Button2.store(false);
  } else {
    Btn2Cnt = false;
  }
}

void cWork::EffWaitingHandler(cParticMan&) { Post(WM_EFFWAITING); }
void cWork::EffCompletedHandler(cParticMan&) { Post(WM_EFFCOMPLETED); }
void cWork::EffOutOfMemoryHandler(cParticMan&) { Post(WM_EFFOUTOFMEMORY); }
