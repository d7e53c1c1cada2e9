#include "scene/uWork.h"

#include <chrono>
#include <cmath>
#include <thread>

#include <GL/gl.h>

#include "core/uAtomic.h"
#include "render/dglTextures.h"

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

void AddRoomQuads(cPlaneMan& Planes) {
  const auto quads = RoomQuads();
  for (int i = 0; i < PlaneCount; ++i) Planes.AddPlane(i, quads[i]);
}

cWork::cWork(TCtrl& Ctrl, std::atomic<bool>& FixedCam, TPostMessage Post)
    : Ctrl(Ctrl), FixedCam(FixedCam), Post(std::move(Post)) {
  // The plane manager comes first: the particle manager keeps a reference to it.
  fPlaneMan = std::make_unique<cPlaneMan>();
  fParticMan = std::make_unique<cParticMan>(*fPlaneMan);
  fParticMan->OnEffWaiting = [this](cParticMan& s) { EffWaitingHandler(s); };
  fParticMan->OnEffCompleted = [this](cParticMan& s) { EffCompletedHandler(s); };
  fParticMan->OnEffOutOfMemory = [this](cParticMan& s) { EffOutOfMemoryHandler(s); };
  AddRoomQuads(*fPlaneMan);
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
      ToggleAtomic(FixedCam);  // the C key toggles it too, from the other thread
    }
    Ctrl.Button2.store(false);
  } else {
    Btn2Cnt = false;
  }
}

void cWork::EffWaitingHandler(cParticMan&) { Post(WM_EFFWAITING); }
void cWork::EffCompletedHandler(cParticMan&) { Post(WM_EFFCOMPLETED); }
void cWork::EffOutOfMemoryHandler(cParticMan&) { Post(WM_EFFOUTOFMEMORY); }

// ---- The cube and the panel ----

namespace {

// Where a face's grid point (a, b) lies, both running 0..200 across the face.
using TFacePoint = TVertex (*)(double a, double b);

struct TFaceLayout {
  TFacePoint Point;
  // Columns walk from a + 20 down to a: the winding turns round, and the face is seen from
  // the other side of its plane.
  bool Reversed;
  bool FlipU;  // u runs 1..0 along a, so that a picture seen from that side reads unmirrored
};

const TFaceLayout FaceLayouts[sfFaceCount] = {
    {[](double a, double b) { return TVertex{a, b, 200}; }, false, false},  // cube top
    {[](double a, double b) { return TVertex{a, 0, b}; }, false, false},    // front
    {[](double a, double b) { return TVertex{a, 200, b}; }, true, true},    // back
    {[](double a, double b) { return TVertex{200, a, b}; }, false, false},  // right
    {[](double a, double b) { return TVertex{0, a, b}; }, true, true},      // left
    // The panel's two faces lie on the same surface Z = Y; the underside is seen from below,
    // and its stone is the stone of the upper face, so its texture is not flipped.
    {[](double a, double b) { return TVertex{a, b, b}; }, false, false},
    {[](double a, double b) { return TVertex{a, b, b}; }, true, false},
};

}  // namespace

std::vector<std::vector<TFaceVertex>> FaceStrips(TSceneFace Face) {
  const TFaceLayout& f = FaceLayouts[Face];
  const double side = CellSize * CellCount;
  std::vector<std::vector<TFaceVertex>> strips(CellCount);
  for (int i = 0; i < CellCount; ++i) {
    const double a0 = CellSize * (f.Reversed ? i + 1 : i);
    const double a1 = CellSize * (f.Reversed ? i : i + 1);
    for (int j = 0; j <= CellCount; ++j) {
      const double b = CellSize * j;
      for (double a : {a0, a1})
        strips[i].push_back({f.Point(a, b), f.FlipU ? 1 - a / side : a / side, b / side});
    }
  }
  return strips;
}

// ---- Display lists (user-interface thread, rendering context current) ----

namespace {

// The strips of Face, the normal given with every row's pair of vertices.
void EmitFace(TSceneFace Face, TVertex Normal) {
  for (const std::vector<TFaceVertex>& strip : FaceStrips(Face)) {
    glBegin(GL_TRIANGLE_STRIP);
    for (size_t k = 0; k < strip.size(); ++k) {
      if (k % 2 == 0) glNormal3d(Normal.X, Normal.Y, Normal.Z);
      glTexCoord2d(strip[k].U, strip[k].V);
      glVertex3d(strip[k].Pos.X, strip[k].Pos.Y, strip[k].Pos.Z);
    }
    glEnd();
  }
}

// Opens a display list that draws textured with the current colour as material.
uint32_t BeginTexturedList(uint32_t Texture, double Grey) {
  const uint32_t list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_COLOR_MATERIAL);
  glBindTexture(GL_TEXTURE_2D, Texture);
  glColor3d(Grey, Grey, Grey);
  return list;
}

void EndTexturedList() {
  glDisable(GL_COLOR_MATERIAL);
  glDisable(GL_TEXTURE_2D);
  glEndList();
}

void DrawList(uint32_t List, TVertex Offset) {
  static const GLfloat specular[4] = {0.2f, 0.2f, 0.1f, 1.0f};
  glPushMatrix();
  glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
  glMaterialf(GL_FRONT, GL_SHININESS, 50);
  glTranslated(Offset.X, Offset.Y, Offset.Z);
  glCallList(List);
  glPopMatrix();
}

}  // namespace

void cWork::Init() {
  ParticMan->Init();
  // A picture that cannot be read leaves its name 0: the face is then drawn untextured.
  ReadTextureImage("cube1.jpg", Cube1Tex, true);
  ReadTextureImage("cube2.jpg", Cube2Tex, true);

  CubeDL = BeginTexturedList(Cube1Tex, 1);
  EmitFace(sfCubeTop, {0, 0, 1});
  EmitFace(sfCubeFront, {0, -1, 0});
  EmitFace(sfCubeBack, {0, 1, 0});
  glBindTexture(GL_TEXTURE_2D, Cube2Tex);
  EmitFace(sfCubeRight, {1, 0, 0});
  EmitFace(sfCubeLeft, {-1, 0, 0});
  EndTexturedList();

  ReadTextureImage("floor2.jpg", PlaneTex, true);
  PlnFrnDL = BeginTexturedList(PlaneTex, 1);
  EmitFace(sfPanelUpper, fPlaneMan->Planes[8].Normal);
  EndTexturedList();
  PlnBakDL = BeginTexturedList(PlaneTex, 0.8);  // the underside at 80 % brightness
  EmitFace(sfPanelLower, fPlaneMan->Planes[9].Normal);
  EndTexturedList();
}

void cWork::Draw() {
  DrawList(CubeDL, {-100, -100, 0});
  DrawList(PlnFrnDL, {150, -100, 0});
  DrawList(PlnBakDL, {150, -100, -1});
  glDisable(GL_LIGHTING);
  glEnable(GL_TEXTURE_2D);
  ParticMan->Draw();
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_LIGHTING);
}
