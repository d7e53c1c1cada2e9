#include "render/uLand.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

#include "core/Support.h"
#include "platform/uWindow.h"
#include "render/ogl_sup.h"
#include "render/uText.h"

namespace {
// Right of the longest frame-time line ("Frame time: 9999.9ms").
constexpr int32_t BesideFrameTimeX = 125;
// The shell list starts at the room's corner, so its coordinates run 0..2000 across.
constexpr double RoomSize = 2000;
constexpr double RoomCorner = -1000;
constexpr double CeilingZ = 1000;
constexpr double SlabDepth = 100;

// A flat grid of triangle strips: strip i runs between columns i and i + 1, vertex k of a
// column lies at Origin + i·Across + k·Along. Texture coordinates are linear in i and k.
struct TSurface {
  TVertex Origin, Across, Along;
  int Strips, Steps;
  TVertex Normal;
  double S0, T0, SAcross, TAcross, SAlong, TAlong;
};

void Vertex(const TSurface& F, int I, int K) {
  glTexCoord2d(F.S0 + I * F.SAcross + K * F.SAlong, F.T0 + I * F.TAcross + K * F.TAlong);
  const TVertex p = VecAdd(F.Origin, VecAdd(VecScale(F.Across, I), VecScale(F.Along, K)));
  glVertex3d(p.X, p.Y, p.Z);
}

// Back faces are culled, so each strip is wound counter-clockwise seen from its normal.
void DrawSurface(const TSurface& F) {
  const bool acrossFirst = VecDot(VecCross(F.Across, F.Along), F.Normal) > 0;
  glNormal3d(F.Normal.X, F.Normal.Y, F.Normal.Z);
  for (int i = 0; i < F.Strips; ++i) {
    glBegin(GL_TRIANGLE_STRIP);
    for (int k = 0; k <= F.Steps; ++k) {
      Vertex(F, acrossFirst ? i : i + 1, k);
      Vertex(F, acrossFirst ? i + 1 : i, k);
    }
    glEnd();
  }
}

// A floor or ceiling at height Z: one picture per 400 units in both directions.
TSurface Level(double Z, double Cell, double NormalZ) {
  const int cells = static_cast<int>(RoomSize / Cell);
  const double tex = Cell / 400;
  return {{0, 0, Z}, {Cell, 0, 0}, {0, Cell, 0}, cells, cells, {0, 0, NormalZ}, 0, 0, tex, 0, 0, tex};
}

// One outer face of a slab, 100 high in 25 strips of two 50-unit cells; the picture starts
// at the slab's bottom edge and at the room's corner along the side.
TSurface SlabSide(TVertex Origin, TVertex Across, TVertex Normal) {
  return {Origin, Across, {0, 0, 50}, 25, 2, Normal, 0, 0, 0.2, 0, 0, 0.25};
}

// The four outer faces of a slab from Bottom up, in the order y = -1000, x = -1000,
// x = +1000, y = +1000.
void DrawSlabEdges(double Bottom) {
  DrawSurface(SlabSide({0, 0, Bottom}, {80, 0, 0}, {0, -1, 0}));
  DrawSurface(SlabSide({0, 0, Bottom}, {0, 80, 0}, {-1, 0, 0}));
  DrawSurface(SlabSide({RoomSize, 0, Bottom}, {0, 80, 0}, {1, 0, 0}));
  DrawSurface(SlabSide({0, RoomSize, Bottom}, {80, 0, 0}, {0, 1, 0}));
}

// The wall at x = +1000 faces into the room and rises 1040, 40 into the ceiling slab.
const TSurface RightWall = {{RoomSize, 0, 0}, {0, 80, 0}, {0, 0, 80}, 25, 13, {-1, 0, 0}, 0, 0, 0.2, 0, 0, 0.2};

// What AnisotropyFor gives for this context; 0 when there is none to set.
float QueryAnisotropy() {
  if (!GlExtensionSupported("GL_EXT_texture_filter_anisotropic")) return 0;
  GLfloat largest = 1;
  glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &largest);
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return AnisotropyFor(renderer ? renderer : "", largest);
}

void SetAnisotropy(float Value) {
  if (Value > 0) glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, Value);
}

// Each surface seen at a grazing angle is sharpened with the anisotropy, which is then put
// back so the slab edges (and whatever else uses the texture) are not.
void DrawSharpened(const TSurface& F, float Anisotropy) {
  SetAnisotropy(Anisotropy);
  DrawSurface(F);
  SetAnisotropy(Anisotropy > 0 ? 1 : 0);
}

void SetShellMaterial() {
  const GLfloat ambient[] = {0.9f, 0.9f, 0.9f, 1.0f};
  const GLfloat diffuse[] = {0.9f, 0.9f, 0.9f, 1.0f};
  const GLfloat specular[] = {0.2f, 0.2f, 0.1f, 1.0f};
  glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
  glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
  glMaterialf(GL_FRONT, GL_SHININESS, 50);
}

uint32_t CompileShell(uint32_t Texture, float Anisotropy) {
  const uint32_t list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  glTranslated(RoomCorner, RoomCorner, 0);
  glEnable(GL_TEXTURE_2D);
  SetShellMaterial();
  glBindTexture(GL_TEXTURE_2D, Texture);
  DrawSharpened(Level(0, 20, 1), Anisotropy);
  DrawSlabEdges(-SlabDepth);
  DrawSharpened(Level(CeilingZ, 80, -1), Anisotropy);
  DrawSlabEdges(CeilingZ);
  DrawSharpened(RightWall, Anisotropy);
  glDisable(GL_TEXTURE_2D);
  glEndList();
  return list;
}

// Green at the foot, fading to a faint red at the ends of the three arms.
uint32_t CompileMarker() {
  const uint32_t list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  glEnable(GL_BLEND);
  auto foot = [] {
    glColor4d(0, 1, 0, 1);
    glVertex3d(0, 0, 0);
  };
  auto end = [](double X, double Y, double Z) {
    glColor4d(1, 0, 0, 0.2);
    glVertex3d(X, Y, Z);
  };
  glBegin(GL_LINE_STRIP);
  foot();
  end(0, 0, 100);
  glEnd();
  glBegin(GL_LINE_STRIP);
  end(50, 0, 0);
  foot();
  end(-50, 0, 0);
  glEnd();
  glBegin(GL_LINE_STRIP);
  end(0, 50, 0);
  foot();
  end(0, -50, 0);
  glEnd();
  glDisable(GL_BLEND);
  glEndList();
  return list;
}

// Drawn with additive blending: the black corners add nothing, so a red tip (north) and a
// blue tip (south) fade towards the middle.
uint32_t CompileNeedle() {
  const uint32_t list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  glBegin(GL_LINE_STRIP);
  glColor3d(1, 0.3, 0.3);
  glVertex2d(0, 20);
  glColor3d(0.3, 0.3, 1);
  glVertex2d(0, -20);
  glEnd();
  glBegin(GL_QUADS);
  glColor3d(1, 0, 0);
  glVertex2d(0, 20);
  glColor3d(0, 0, 0);
  glVertex2d(-10, 0);
  glColor3d(0, 0, 1);
  glVertex2d(0, -20);
  glColor3d(0, 0, 0);
  glVertex2d(10, 0);
  glEnd();
  glEndList();
  return list;
}

void WriteTexts(const std::vector<TTextItem>& Texts) {
  for (const TTextItem& item : Texts) WriteText2D(item.X, item.Y, item.Text);
}
}  // namespace

std::vector<TTextItem> PositionInfoTexts(const TLandView& View, int32_t Height) {
  const std::string point = CompassPoint(View.AngH);
  const int32_t top = Height - 10, second = Height - 22;
  return {
      {25 - 4 * static_cast<int32_t>(point.size()), top, point},
      {50, top, FormatOneDecimal(View.AngH) + "°"},
      {100, top, FormatOneDecimal(View.AngV) + "°"},
      {150, top, "X " + FormatOneDecimal(View.Src.X)},
      {220, top, "Y " + FormatOneDecimal(View.Src.Y)},
      {290, top, "Z " + FormatOneDecimal(View.Src.Z)},
      {150, second, "L " + FormatOneDecimal(View.VelLt)},
      {220, second, "F " + FormatOneDecimal(View.VelFw)},
      {290, second, "V " + FormatOneDecimal(View.VelVt)},
  };
}

float AnisotropyFor(const std::string& Renderer, float Largest) {
  for (const char* software : {"llvmpipe", "softpipe", "swrast"})
    if (Renderer.find(software) != std::string::npos) return 0;
  return std::min(Largest, MaxAnisotropy);
}

double MarkerScale(double Z) { return std::clamp(Z / 100, 0.1, 1.0); }

std::string FrameTimeText(double ShownMs) {
  if (ShownMs > 1) return "Frame time: " + FormatOneDecimal(ShownMs) + "ms";
  return "Frame time: " + FormatOneDecimal(ShownMs * 1000) + "µs";
}

void cLand::Init() {
  ReadTiledJpgTexture("floor.jpg", FloorTex, true);  // on failure the shell is drawn bare
  MarkPointDL = CompileMarker();
  const float anisotropy = QueryAnisotropy();
  FloorDL = CompileShell(FloorTex, anisotropy);
  ArrowDL = CompileNeedle();
}

void cLand::Draw(const TLandView& View) const {
  glPushMatrix();
  glCallList(FloorDL);
  glPopMatrix();
  glDisable(GL_LIGHTING);
  glPushMatrix();
  glTranslated(View.Src.X, View.Src.Y, 5);
  const double scale = MarkerScale(View.Src.Z);
  glScaled(scale, scale, scale);
  glRotated(FreeCnt, 0, 0, 1);
  glCallList(MarkPointDL);
  glPopMatrix();
  glEnable(GL_LIGHTING);
}

void cLand::DrawPositionInfo(const TLandView& View, int32_t Width, int32_t Height, bool HrpcAvailable,
                             double FrameTime, const std::string& Beside) {
  glDisable(GL_LIGHTING);
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
  glDisable(GL_DEPTH_TEST);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, Width, 0, Height, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glPushMatrix();

  // The needle turns with the heading, so its red tip always shows where north lies.
  glEnable(GL_BLEND);
  glTranslated(25, Height - 30, 0);
  glRotated(View.AngH, 0, 0, 1);
  glCallList(ArrowDL);
  glDisable(GL_BLEND);
  glPopMatrix();

  glColor3d(1, 1, 1);
  WriteTexts(PositionInfoTexts(View, Height));
  if (const auto frameTime = NextFrameTime(HrpcAvailable, FrameTime)) WriteTexts({*frameTime});
  if (!Beside.empty()) WriteTexts({{BesideFrameTimeX, 10, Beside}});

  glPopAttrib();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glEnable(GL_LIGHTING);
}

std::optional<TTextItem> cLand::NextFrameTime(bool HrpcAvailable, double FrameTime) {
  if (!HrpcAvailable) return std::nullopt;
  FrmTimeMax = std::max(FrmTimeMax, FrameTime);
  if (FreeCnt % FrameTimeTicks == 0) {
    FrmTimeShw = FrmTimeMax;
    FrmTimeMax = 0;
  }
  return TTextItem{10, 10, FrameTimeText(FrmTimeShw)};
}

void cLand::SetWireFrame(bool Value) {
  if (Value == FWireFrame) return;
  FWireFrame = Value;
  glPolygonMode(GL_FRONT, Value ? GL_LINE : GL_FILL);
}
