#include "camera/uCamera.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <stdexcept>

#include "core/Support.h"
#include "core/uAtomic.h"
#include "platform/uFiles.h"
#include "platform/uMsgBox.h"
#include "platform/uResources.h"
#include "render/uText.h"

namespace {
constexpr int32_t KeySpeedStep = 5;
constexpr int32_t MaxSpeed = 100;
constexpr int32_t DecayStep = 5;
constexpr int32_t VerticalDecayStep = 9;
constexpr int32_t WheelStep = 30;
// Scales each horizontal speed down by the other so that full forward plus full lateral
// covers about the same ground per tick as either alone (10 units, not 14).
constexpr double DiagonalFactor = 0.293;

constexpr uint32_t Button1Bit = 1, Button2Bit = 2, Button3Bit = 4, Button4Bit = 8;

TVertex Direction(double AngH, double AngV) {
  const double h = AngH * DegFactor, v = AngV * DegFactor;
  return {std::sin(h) * std::cos(v), std::cos(h) * std::cos(v), std::sin(v)};
}

int32_t TowardZero(int32_t v, int32_t Step) {
  if (v > 0) return v > Step ? v - Step : 0;
  return v < -Step ? v + Step : 0;
}

void ShowError(const std::exception& E) { ShowMessage("Error", E.what(), TMsgIcon::Error); }

std::string TooManyPoints(const std::string& FileName) {
  return "\"" + FileName + "\" holds more than " + std::to_string(MaxRoutePoints) +
         " checkpoints, the most a route can have";
}

std::string NoCheckpoints(const std::string& FileName) {
  return "\"" + FileName + "\" holds no checkpoint: a route needs at least one line";
}

// Hands the checkpoints of a route file's Lines to Point, in order, skipping empty lines, and
// returns how many there were. A line that is not a checkpoint throws EConvertError naming the
// file and the line; more than MaxRoutePoints throw EFileError. Either stops the reading.
size_t ForEachRoutePoint(const std::string& FileName, const std::vector<std::string>& Lines,
                         const std::function<void(TRteInfo)>& Point) {
  size_t points = 0;
  for (size_t i = 0; i < Lines.size(); ++i) {
    if (Lines[i].empty()) continue;
    if (points++ == MaxRoutePoints) throw EFileError(TooManyPoints(FileName));
    try {
      Point(ParseRouteLine(Lines[i]));
    } catch (const EConvertError& e) {
      throw EConvertError("\"" + FileName + "\", line " + std::to_string(i + 1) + ": " + e.what());
    }
  }
  return points;
}

std::string RouteFileText(const std::vector<std::string>& Lines) {
  std::string text;
  for (const std::string& line : Lines) text += line + "\r\n";
  return text;
}

void Material(GLenum Name, float R, float G, float B, float A) {
  const GLfloat v[4] = {R, G, B, A};
  glMaterialfv(GL_FRONT_AND_BACK, Name, v);
}

void Segment(TVertex From, TVertex To) {
  glBegin(GL_LINES);
  glColor3d(0.7, 0.7, 0);
  glVertex3d(From.X, From.Y, From.Z);
  glColor3d(0, 0.7, 0.7);
  glVertex3d(To.X, To.Y, To.Z);
  glEnd();
}

// Calls List at At, turned to the heading and tilt the way the lists are built for.
void PlaceList(uint32_t List, TVertex At, double AngH, double AngV, bool Turn) {
  glPushMatrix();
  glTranslated(At.X, At.Y, At.Z);
  if (Turn) {
    glRotated(AngH, 0, 0, -1);
    glRotated(AngV, 1, 0, 0);
  }
  glCallList(List);
  glPopMatrix();
}
}  // namespace

cCamera::cCamera() { JoyInitialize(); }

cCamera::~cCamera() {
  if (Joy.Initialized) {
    Joy.Enabled = false;
    fJoyDevice.Close();
    Joy.Initialized = false;
  }
  DestroyRoute();
}

void cCamera::CreateLists() {
  GLUquadric* quadric = gluNewQuadric();
  SphereDL = glGenLists(1);
  glNewList(SphereDL, GL_COMPILE);
  glRotated(180, 0, 0, 1);
  gluSphere(quadric, 10, 16, 16);
  glEndList();
  gluDeleteQuadric(quadric);

  // A cone with its point at the origin, opening backwards along -Y to a closed base, so
  // that after the camera's rotations the point touches the look-at point.
  quadric = gluNewQuadric();
  ArrowDL = glGenLists(1);
  glNewList(ArrowDL, GL_COMPILE);
  glRotated(90, 1, 0, 0);
  gluCylinder(quadric, 0, 5, 50, 16, 16);
  glTranslated(0, 0, 50);
  gluDisk(quadric, 0, 5, 16, 1);
  glEndList();
  gluDeleteQuadric(quadric);
}

void cCamera::Init(const TCamDef& User, const TCamDef& FixedDef) {
  UserIni = User;
  FixedIni = FixedDef;
  ResetPos();
}

void cCamera::ResetPos() {
  Src = UserIni.Src;
  AngV = UserIni.AngV;
  AngH = UserIni.AngH;
  Dist = UserIni.Dist;
  CalcUserDest();
  Fixed = FixedIni;
  CalcFixedDest();
  VelFw = VelLt = VelVt = 0;
  Ctrl.KeyUp = Ctrl.KeyDw = Ctrl.KeyLf = Ctrl.KeyRg = false;
  Ctrl.TrackMouse = false;
  Ctrl.MouX = Ctrl.MouY = Ctrl.MouZ = 0;
  Ctrl.JoyX = Ctrl.JoyY = Ctrl.JoyZ = Ctrl.JoyR = 0;
  Ctrl.Button1.store(false);
  Ctrl.Button2.store(false);
}

void cCamera::CalcUserDest() {
  Dir = Direction(AngH, AngV);
  Dst = VecAdd(Src, VecScale(Dir, Dist));
}

void cCamera::CalcFixedDest() {
  FixedDst = VecAdd(Fixed.Src, VecScale(Direction(Fixed.AngH, Fixed.AngV), Fixed.Dist));
}

void cCamera::Update() {
  StepRoute();
  if (RoutePlaying) return;  // the route, or a paused empty one, holds the controls
  SpeedFromKeys();
  if (VelVt != 0) Src.Z += VelVt / 20.0;
  ClampAltitude();
  MoveHorizontally();
  CalcUserDest();
  Decay();
}

void cCamera::SpeedFromKeys() {
  if (Ctrl.KeyUp || Ctrl.KeyDw) {
    if (Ctrl.KeyUp && VelFw < MaxSpeed) VelFw += KeySpeedStep;
    if (Ctrl.KeyDw && VelFw > -MaxSpeed) VelFw -= KeySpeedStep;
  }
  if (Ctrl.KeyLf || Ctrl.KeyRg) {
    if (Ctrl.KeyRg && VelLt < MaxSpeed) VelLt += KeySpeedStep;
    if (Ctrl.KeyLf && VelLt > -MaxSpeed) VelLt -= KeySpeedStep;
  }
}

void cCamera::ClampAltitude() {
  if (UseFloor && Src.Z < Floor) {
    Src.Z = Floor;
    VelVt = 0;
  }
  if (UseCeiling && Src.Z > Ceiling) {
    Src.Z = Ceiling;
    VelVt = 0;
  }
}

void cCamera::MoveHorizontally() {
  const double f = VelFw * (1 - std::abs(VelLt) * DiagonalFactor / 100) / 10;
  const double l = VelLt * (1 - std::abs(VelFw) * DiagonalFactor / 100) / 10;
  const double h = AngH * DegFactor;
  Src.X += f * std::sin(h) + l * std::cos(h);
  Src.Y += f * std::cos(h) - l * std::sin(h);
}

// A joystick axis held off centre keeps its speed: the joystick sets it, not the decay.
void cCamera::Decay() {
  if (!Ctrl.KeyUp && !Ctrl.KeyDw && Ctrl.JoyY == 0 && Ctrl.JoyZ == 0)
    VelFw = TowardZero(VelFw, DecayStep);
  if (!Ctrl.KeyLf && !Ctrl.KeyRg && Ctrl.JoyX == 0) VelLt = TowardZero(VelLt, DecayStep);
  if (VelVt != 0 && Ctrl.JoyY == 0) VelVt = TowardZero(VelVt, VerticalDecayStep);
}

void cCamera::ToggleFixedCam() { ToggleAtomic(FixedCam); }

void cCamera::GlLocate() const {
  const bool fixedView = FixedCam.load();
  const TVertex eye = fixedView ? Fixed.Src : Src;
  const TVertex centre = fixedView ? FixedDst : Dst;
  gluLookAt(eye.X, eye.Y, eye.Z, centre.X, centre.Y, centre.Z, 0, 0, 1);
}

void cCamera::Draw() const {
  if (FixedCam.load()) DrawCameraModel();
  if (Route && RouteDisplay) DrawRouteMarkers();
}

void cCamera::DrawCameraModel() const {
  glDisable(GL_LIGHTING);
  Segment(Src, Dst);
  glEnable(GL_LIGHTING);
  Material(GL_SPECULAR, 1, 1, 1, 0.9f);
  Material(GL_DIFFUSE, 0.5f, 0.5f, 0.2f, 0.7f);
  Material(GL_AMBIENT, 1, 1, 0.3f, 0.5f);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 30);
  PlaceList(SphereDL, Src, AngH, AngV, true);
  PlaceList(ArrowDL, Dst, AngH, AngV, true);
}

void cCamera::DrawRouteMarkers() const {
  Material(GL_SPECULAR, 1, 1, 1, 0.9f);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 30);
  const TVertex eye = FixedCam.load() ? Fixed.Src : Src;
  for (const size_t i : RouteMarkersShown(*Route, eye, static_cast<size_t>(RoutePtr))) {
    const TRteInfo& c = (*Route)[i];
    glDisable(GL_LIGHTING);
    Segment(c.Src, c.Dst);
    glColor3d(1, 1, 1);
    WriteText3D(c.Name, c.Src.X, c.Src.Y, c.Src.Z + 15);
    if (static_cast<int64_t>(i) == RoutePtr) {
      // The checkpoint being approached stands out unlit in flat colours.
      glColor3d(0.4, 0.4, 1);
      PlaceList(SphereDL, c.Src, 0, 0, false);
      glColor3d(1, 1, 0.4);
      PlaceList(ArrowDL, c.Dst, c.AngH, c.AngV, true);
      glEnable(GL_LIGHTING);
    } else {
      glEnable(GL_LIGHTING);
      Material(GL_DIFFUSE, 0.2f, 0.2f, 1, 0.2f);
      Material(GL_AMBIENT, 0.7f, 0.7f, 1, 0.2f);
      PlaceList(SphereDL, c.Src, 0, 0, false);
      Material(GL_DIFFUSE, 0.5f, 0.5f, 0.2f, 0.7f);
      Material(GL_AMBIENT, 1, 1, 0.3f, 0.5f);
      PlaceList(ArrowDL, c.Dst, c.AngH, c.AngV, true);
    }
  }
}

// ---- keyboard and mouse ----

void cCamera::KeyDown(TKey Key, TShiftState) {
  switch (Key) {
    case VK_LEFT: Ctrl.KeyLf = true; break;
    case VK_UP: Ctrl.KeyUp = true; break;
    case VK_RIGHT: Ctrl.KeyRg = true; break;
    case VK_DOWN: Ctrl.KeyDw = true; break;
    default: break;
  }
}

void cCamera::KeyUp(TKey Key, TShiftState) {
  switch (Key) {
    case VK_LEFT: Ctrl.KeyLf = false; break;
    case VK_UP: Ctrl.KeyUp = false; break;
    case VK_RIGHT: Ctrl.KeyRg = false; break;
    case VK_DOWN: Ctrl.KeyDw = false; break;
    default: break;
  }
}

void cCamera::MouseDown(int32_t X, int32_t Y, TShiftState) {
  Ctrl.MouX = X;
  Ctrl.MouY = Y;
  Ctrl.MouZ = Y;
  Ctrl.TrackMouse = true;
}

void cCamera::MouseUp(TShiftState) { Ctrl.TrackMouse = false; }

void cCamera::MouseMove(int32_t x, int32_t y, TShiftState Shift) {
  if (!Ctrl.TrackMouse) return;
  if (Shift & ssLeft) {
    if (x != Ctrl.MouX) {
      AngH = NormalizeAngle360(AngH + (x - Ctrl.MouX) / 10.0);
      Ctrl.MouX = x;
    }
    TiltByMouse(y);
  }
  if ((Shift & ssRight) && y != Ctrl.MouZ) {
    VelVt += Ctrl.MouZ - y;
    Ctrl.MouZ = y;
  }
}

// At a limit the reference row stays where it was, so the mouse has to come back past it
// before the tilt leaves the limit again.
void cCamera::TiltByMouse(int32_t y) {
  if (y == Ctrl.MouY) return;
  AngV += (Ctrl.MouY - y) / 10.0;
  if (y > Ctrl.MouY) {
    if (AngV > -89)
      Ctrl.MouY = y;
    else
      AngV = -89;
  } else {
    if (AngV < 89)
      Ctrl.MouY = y;
    else
      AngV = 89;
  }
}

void cCamera::MouseWheel(int32_t Delta) {
  if (Delta > 0) VelVt += WheelStep;
  if (Delta < 0) VelVt -= WheelStep;
  ClampAltitude();
}

// ---- joystick ----

void cCamera::JoyInitialize() {
  if (Joy.Initialized) return;
  Joy.InfoEx = TJoyInfoEx{};
  if (!fJoyDevice.Open(Joy.Caps)) {
    Joy.Error = true;
    return;
  }
  Ctrl.JoyX = Ctrl.JoyY = Ctrl.JoyZ = 0;
  Joy.Initialized = true;
}

void cCamera::JoyDoMove() {
  if (!Joy.Initialized || !Joy.Enabled || Joy.Error) return;
  TJoyInfoEx info = Joy.InfoEx;
  if (!fJoyDevice.GetPos(info)) {
    Joy.Error = true;  // for good: the last readings stay in Ctrl
    return;
  }
  JoyApplyReading(info);
}

void cCamera::JoyApplyReading(const TJoyInfoEx& Info) {
  const TJoyCaps& caps = Joy.Caps;
  Joy.InfoEx = Info;
  Ctrl.JoyX = JoyAxisValue(Info.dwXpos, caps.wXmin, caps.wXmax);
  Ctrl.JoyY = JoyAxisValue(Info.dwYpos, caps.wYmin, caps.wYmax);
  if (caps.wCaps & JOYCAPS_HASZ) Ctrl.JoyZ = JoyThrottleValue(Info.dwZpos, caps.wZmin, caps.wZmax);
  if (caps.wCaps & JOYCAPS_HASR) Ctrl.JoyR = JoyAxisValue(Info.dwRpos, caps.wRmin, caps.wRmax);
  JoyLever();
  if (Ctrl.JoyZ != 0) {
    const auto target = static_cast<int32_t>(TruncInt(100 * Ctrl.JoyZ));
    const auto step = static_cast<int32_t>(std::llabs(TruncInt(20 * Ctrl.JoyZ)));
    if (target > 0) JoyApproach(VelFw, target, step);
  }
  if (Ctrl.JoyR != 0) AngH = NormalizeAngle360(AngH + Ctrl.JoyR);
  if (Info.dwButtons & Button1Bit) Ctrl.Button1.store(true);
  if (Info.dwButtons & Button2Bit) Ctrl.Button2.store(true);
  if ((caps.wCaps & JOYCAPS_HASPOV) && !Ctrl.TrackMouse) JoyHatStep(Info.dwPOV, AngH, AngV);
}

// The lever: speeds by default, altitude with button 3, heading and tilt with button 4.
void cCamera::JoyLever() {
  const uint32_t buttons = Joy.InfoEx.dwButtons;
  const double y = Ctrl.JoyY, x = Ctrl.JoyX;
  if (y != 0) {
    if (buttons & Button3Bit)
      JoyApproachScaled(VelVt, y, 200, 10);  // forward descends
    else if (buttons & Button4Bit)
      AngV = LimitTilt(AngV + y);  // forward tilts down
    else if (Ctrl.JoyZ == 0 && !Ctrl.KeyUp && !Ctrl.KeyDw)
      JoyApproachScaled(VelFw, y, -200, 10);
  }
  if (x != 0) {
    if (buttons & Button4Bit)
      AngH = NormalizeAngle360(AngH + x);
    else if (!Ctrl.KeyLf && !Ctrl.KeyRg)
      JoyApproachScaled(VelLt, x, 200, 10);
  }
}

// ---- routes ----

void cCamera::DestroyRoute() {
  RoutePlaying = false;
  RouteLoaded = false;
  RoutePtr = 0;
  RteSrcMod = RteDst = RteDstMod = TVertex{};
  Route.reset();
}

void cCamera::LoadRoute(const std::string& FileName) {
  DestroyRoute();
  if (!FileExists(FileName)) return;
  Route.emplace();
  try {
    ForEachRoutePoint(FileName, ReadLines(FileName, MaxRouteBytes),
                      [&](TRteInfo Point) { Route->push_back(std::move(Point)); });
  } catch (const EFileError& e) {
    Route->clear();  // a file refused or unreadable gives no checkpoints at all
    ShowError(e);
    return;
  } catch (const std::runtime_error& e) {
    // Checkpoints read before the bad line stay and can be shown and played with F6, but
    // the route does not count as loaded.
    ShowError(e);
    return;
  }
  if (Route->empty()) {
    ShowError(EFileError(NoCheckpoints(FileName)));
    return;
  }
  RouteLoaded = true;
}

int cCamera::AddRoutePt(const std::string& FileName) {
  try {
    // Another program appending at the same time waits for this one's line, and reads it.
    const TFileUpdateLock lock(FileName);
    std::vector<std::string> lines;
    if (FileExists(FileName)) lines = ReadLines(FileName, MaxRouteBytes);
    // What F4 would refuse is not a route: rewriting it would only mangle it further.
    size_t points = 0;
    try {
      points = ForEachRoutePoint(FileName, lines, [](const TRteInfo&) {});
    } catch (const EConvertError& e) {
      throw EFileError(std::string("No checkpoint was added: ") + e.what() + ". The file was left as it was.");
    }
    if (points >= MaxRoutePoints) throw EFileError(TooManyPoints(FileName));
    const int number = static_cast<int>(lines.size()) + 1;
    lines.push_back(FormatRouteLine(number, Src, Dst, AngH, AngV));
    WriteFileAtomic(FileName, RouteFileText(lines));
    return number;
  } catch (const std::runtime_error& e) {
    ShowError(e);
    return 0;
  }
}

void cCamera::LoadDefaultRoute(const std::string& FileName) {
  if (!FileExists(FileName)) {
    try {
      const TFileUpdateLock lock(FileName);
      const TResource res = FindResource("BINARY", "RouteFile");
      if (res.Status != TResStatus::Ok)
        throw EFileError("The built-in route cannot be read");
      // Another program may have written the file while this one waited for the lock.
      if (!FileExists(FileName))
        WriteFileAtomic(FileName,
                        std::string_view(reinterpret_cast<const char*>(res.Data), res.Size));
    } catch (const std::runtime_error& e) {
      ShowError(e);
      return;
    }
  }
  LoadRoute(FileName);
}

void cCamera::PlayRoute() {
  if (!RouteLoaded) return;
  if (RoutePlaying) {
    RoutePlaying = false;  // a stop keeps the playback state
    return;
  }
  RoutePtr = 0;
  RteSrcMod = TVertex{};
  RteDst = Dst;
  RteDstMod = TVertex{};
  RoutePlaying = true;
}

void cCamera::StepRoute() {
  if (!Route || !RoutePlaying || Route->empty()) return;
  if (RoutePtr < 0 || static_cast<size_t>(RoutePtr) >= Route->size()) RoutePtr = 0;
  const TRteInfo& c = (*Route)[static_cast<size_t>(RoutePtr)];
  if (Dist3D(Src.X, Src.Y, Src.Z, c.Src.X, c.Src.Y, c.Src.Z) <= RouteArrival) {
    ++RoutePtr;  // nothing moves on the tick a checkpoint is taken
    return;
  }
  SteerEye(c);
  SteerLookAt(c);
  HeadingPitch(AngH, AngV, Src.X, Src.Y, Src.Z, RteDst.X, RteDst.Y, RteDst.Z);
  CalcUserDest();
}

// The eye's velocity turns gradually toward the checkpoint, each component by RouteStep.
void cCamera::SteerEye(const TRteInfo& C) {
  double h = 0, v = 0;
  HeadingPitch(h, v, Src.X, Src.Y, Src.Z, C.Src.X, C.Src.Y, C.Src.Z);
  h *= DegFactor;
  v *= DegFactor;
  RteSrcMod.X = RouteApproach(RteSrcMod.X, RouteSpeed * std::sin(h));
  Src.X += RteSrcMod.X;
  RteSrcMod.Y = RouteApproach(RteSrcMod.Y, RouteSpeed * std::cos(h));
  Src.Y += RteSrcMod.Y;
  RteSrcMod.Z = RouteApproach(RteSrcMod.Z, RouteSpeed * std::sin(v));
  Src.Z += RteSrcMod.Z;
}

// The look-at point moves per axis no faster than its remaining way allows relative to the
// eye's remaining way on that axis, so that both tend to arrive together.
void cCamera::SteerLookAt(const TRteInfo& C) {
  double h = 0, v = 0;
  HeadingPitch(h, v, RteDst.X, RteDst.Y, RteDst.Z, C.Dst.X, C.Dst.Y, C.Dst.Z);
  h *= DegFactor;
  v *= DegFactor;
  const double dirs[3] = {std::sin(h), std::cos(h), std::sin(v)};
  double TVertex::*const axes[3] = {&TVertex::X, &TVertex::Y, &TVertex::Z};
  for (int k = 0; k < 3; ++k) {
    const auto axis = axes[k];
    const double eyeGap = std::max(std::abs(Src.*axis - C.Src.*axis), RouteMinEyeGap);
    const double ratio = std::min(std::abs(RteDst.*axis - C.Dst.*axis) / eyeGap, 1.0);
    RteDstMod.*axis = RouteApproach(RteDstMod.*axis, RouteSpeed * ratio * dirs[k]);
    RteDst.*axis += RteDstMod.*axis;
  }
}
