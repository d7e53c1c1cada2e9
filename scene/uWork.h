// The scene: the room's collision quads, the particle manager, and the simulation tick.
// The tick (Update) runs on the simulation thread every TickInterval ms and once on the
// user-interface thread for a single step; an atomic test-and-set keeps two from overlapping.
// The tick never touches a window: what the user-interface thread must do because of it is
// posted as a message.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "camera/uCtrl.h"
#include "physics/cPartics.h"
#include "physics/cPlanes.h"
#include "platform/uMessages.h"

// Cells of the cube's and the panel's faces: CellCount x CellCount cells of CellSize.
constexpr int CellSize = 20;
constexpr int CellCount = 10;

// The room's ten collision quads in slot order: floor, ceiling, right wall, the cube's top
// and four sides, the panel's upper and lower faces. The left wall, the walls at Y = +-1000
// and the cube's bottom have none.
std::array<TPlane4, PlaneCount> RoomQuads();
// Registers the room's quads with Planes, each in its slot.
void AddRoomQuads(cPlaneMan& Planes);

// The textured faces of the cube and the panel, each a square of CellCount x CellCount cells.
enum TSceneFace : uint8_t {
  sfCubeTop, sfCubeFront, sfCubeBack, sfCubeRight, sfCubeLeft, sfPanelUpper, sfPanelLower,
  sfFaceCount
};
// One vertex of a face in its display list's own coordinates (the cube's 0..200 on each axis,
// the panel's surface Z = Y), with its texture coordinates.
struct TFaceVertex {
  TVertex Pos;
  double U, V;
};
// Face as it is drawn: CellCount triangle strips, one per column, of two vertices per row, wound
// counter-clockwise seen from the side the face is seen from. The cube's pictures read
// unmirrored from outside; the panel's underside shows the stone of the point above it.
std::vector<std::vector<TFaceVertex>> FaceStrips(TSceneFace Face);

class cWork {
 public:
  // Creates the plane manager with the room's quads and the particle manager, publishes
  // them as PlaneMan and ParticMan, and turns the particle events into posted messages.
  // Ctrl's joystick buttons and FixedCam belong to the camera, which outlives the scene.
  cWork(TCtrl& Ctrl, std::atomic<bool>& FixedCam, TPostMessage Post);
  // Waits for a running tick, keeps later ones out, then frees both managers.
  virtual ~cWork();
  cWork(const cWork&) = delete;
  cWork& operator=(const cWork&) = delete;

  // Need the current OpenGL context (textures, display lists of the cube and the panel);
  // they live in this unit beside the tick but are built with the renderer.
  void Init();
  void Draw();

  // One simulation tick: particles, then joystick buttons 1 (play) and 2 (switch camera).
  void Update();
  // Waits (1 ms sleeps) until no tick runs and takes the tick for good: every later Update
  // returns at once, pending step or not. Called by the destructor; a second call is a no-op.
  void StopTicks();

  int32_t TickCount() const { return FreeCnt.load(std::memory_order_relaxed); }

  std::atomic<bool> Pause{false};  // ticks do nothing unless a step is pending
  std::atomic<bool> Step{false};   // run one tick although paused; cleared by that tick
  std::atomic<bool> Updating{false};  // a tick runs, or the scene is closing

 private:
  void EffWaitingHandler(cParticMan& Sender);
  void EffCompletedHandler(cParticMan& Sender);
  void EffOutOfMemoryHandler(cParticMan& Sender);
  void HandleJoystickButtons();

  std::atomic<int32_t> FreeCnt{0};  // ticks run; read by other threads for display and tests
  bool Btn2Cnt = false;  // button 2 acted on and not yet seen released (tick only)
  bool TicksStopped = false;  // user-interface thread only
  TCtrl& Ctrl;
  std::atomic<bool>& FixedCam;
  TPostMessage Post;
  // Textures and display lists of the cube and the panel (rendering context only).
  uint32_t Cube1Tex = 0, Cube2Tex = 0, PlaneTex = 0;
  uint32_t CubeDL = 0, PlnFrnDL = 0, PlnBakDL = 0;
  std::unique_ptr<cPlaneMan> fPlaneMan;
  std::unique_ptr<cParticMan> fParticMan;
};
