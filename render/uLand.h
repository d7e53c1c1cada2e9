// The room shell (floor, ceiling, right wall and the slab edges, all tiled with the floor
// picture), the turning marker on the floor under the user camera, and the read-out laid
// over the finished picture: compass, heading and tilt, position, speeds and frame time.
// What is shown comes in as plain values, so the floor does not depend on the camera.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/uTypes.h"

// What the marker and the read-out show of the user camera.
struct TLandView {
  TVertex Src;
  double AngH = 0, AngV = 0;
  int32_t VelFw = 0, VelLt = 0, VelVt = 0;
};

// One text of the read-out, in pixels from the panel's bottom-left corner.
struct TTextItem {
  int32_t X = 0, Y = 0;
  std::string Text;  // UTF-8
  bool operator==(const TTextItem&) const = default;
};

// The compass point, centred above the needle, then heading, tilt, position and speeds in
// two rows under the top edge of a panel Height pixels high.
std::vector<TTextItem> PositionInfoTexts(const TLandView& View, int32_t Height);
// The marker's size for a camera at height Z: a tenth at 10 and below, full at 100 and above.
double MarkerScale(double Z);
// The frame-time line for a shown value in milliseconds: "ms" above 1 ms, else "µs".
std::string FrameTimeText(double ShownMs);

constexpr int32_t FrameTimeTicks = 12;  // the shown frame time is the largest of this many
constexpr float MaxAnisotropy = 8;
// The anisotropy for the room's textures on the renderer named Renderer (GL_RENDERER) whose
// largest is Largest (0: no extension): up to MaxAnisotropy, but none on a software
// rasterizer, where it multiplied the cost of a frame of the room by four.
float AnisotropyFor(const std::string& Renderer, float Largest);

class cLand {
 public:
  cLand() = default;
  virtual ~cLand() = default;  // the lists and the texture live as long as the context

  // Loads the floor picture and compiles the marker, shell and needle lists; needs the
  // rendering context.
  void Init();
  // Once per render tick, before drawing: the marker turns and the frame time is sampled.
  void Update() { ++FreeCnt; }
  // The shell, and the marker under View.Src. The model-view matrix holds the view.
  void Draw(const TLandView& View) const;
  // The read-out over a panel of Width × Height pixels; the frame-time line only when the
  // frame timing works.
  // Beside, when given, is written on the frame-time line, right of it.
  void DrawPositionInfo(const TLandView& View, int32_t Width, int32_t Height, bool HrpcAvailable,
                        double FrameTime, const std::string& Beside = {});
  // Takes FrameTime (the previous frame's, in ms) into the shown value and returns the
  // frame-time line; nothing without frame timing. Makes no OpenGL call.
  std::optional<TTextItem> NextFrameTime(bool HrpcAvailable, double FrameTime);

  bool WireFrame() const { return FWireFrame; }
  // Front faces drawn as outlines or filled, for everything drawn from now on.
  void SetWireFrame(bool Value);

  uint32_t MarkPointDL = 0;
  uint32_t FloorDL = 0;
  uint32_t FloorTex = 0;
  uint32_t ArrowDL = 0;
  int32_t FreeCnt = 0;

 private:
  bool FWireFrame = false;
  double FrmTimeMax = 0;
  double FrmTimeShw = 0;
};
