// cCamera: the viewer. A user camera flown by the keys, the mouse, the joystick and route
// playback, and a fixed observer outside the room that can watch a model of the user camera.
//
// Conventions: Z up; AngH in degrees from +Y toward +X, kept within 0..360; AngV in degrees,
// positive looks up; Dir = (sin H cos V, cos H cos V, sin V). Speeds are counted per render
// tick (25 ms) and nothing is scaled by the frame time.
//
// Threads: everything runs on the user-interface thread except what the simulation tick
// touches without a lock: it reads and clears Ctrl.Button1 / Ctrl.Button2 and toggles
// FixedCam, always with ToggleFixedCam (one atomic exclusive-or).
//
// Errors: the route operations show file and number errors themselves in a message box
// ("Error", error icon) and never throw, so a key command just calls them.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "camera/uCtrl.h"
#include "camera/uJoy.h"
#include "camera/uRoute.h"
#include "core/uTypes.h"
#include "platform/uJoystick.h"
#include "platform/uKeys.h"

// A camera placement.
struct TCamDef {
  TVertex Src;  // eye
  double AngV = 0;
  double AngH = 0;
  double Dist = 0;  // eye to look-at point
};

class cCamera {
 public:
  // Needs no OpenGL context; looks for the joystick (quietly sets Joy.Error when none).
  cCamera();
  virtual ~cCamera();
  cCamera(const cCamera&) = delete;
  cCamera& operator=(const cCamera&) = delete;

  // The sphere and arrow display lists; call once with the rendering context current,
  // before the first Draw.
  void CreateLists();

  void Init(const TCamDef& User, const TCamDef& Fixed);
  // Both cameras back to their start placements, all motion and control state cleared.
  // FixedCam, the limits, the joystick and the route are left as they are.
  void ResetPos();
  void CalcUserDest();
  void CalcFixedDest();
  // One render tick: route playback, or else speeds from the controls, the move, decay.
  void Update();
  // gluLookAt of the current view; the caller has loaded the identity.
  void GlLocate() const;
  // The user camera model (fixed view only) and the route markers. Leaves lighting on.
  void Draw() const;

  // Keyboard and mouse. Mouse coordinates are client pixels, Y downward.
  void KeyDown(TKey Key, TShiftState Shift);
  void KeyUp(TKey Key, TShiftState Shift);
  void MouseDown(int32_t X, int32_t Y, TShiftState Shift);
  void MouseUp(TShiftState Shift);
  void MouseMove(int32_t x, int32_t y, TShiftState Shift);
  // Delta: the wheel delta divided by 8 (15 per notch); only its sign counts.
  void MouseWheel(int32_t Delta);

  // Switches between the user and the fixed view; safe from any thread.
  void ToggleFixedCam();

  // Joystick. JoyInitialize runs once from the constructor. JoyDoMove is called by the main
  // loop about every 10 ms on the user-interface thread; it reads the device and applies
  // the reading with JoyApplyReading, which tests call directly with made-up readings.
  void JoyInitialize();
  void JoyDoMove();
  void JoyApplyReading(const TJoyInfoEx& Info);

  // Routes. LoadRoute replaces the route with the file's checkpoints (a missing file leaves
  // no route and says nothing; a file that cannot be read, holds no checkpoint, or is past the
  // limits of uRoute.h, leaves an empty route that is not loaded). AddRoutePt appends the
  // current placement as a new line, numbered by the lines already in the file, and leaves
  // the loaded route alone; a file already holding MaxRoutePoints checkpoints, or one with a
  // line that is not a checkpoint, is left as it is. Programs adding to one file at the same
  // time each get their line in. It returns the new line's number, 0 when nothing was
  // written (the error has been shown). Errors name the file, and the line where one is bad.
  // LoadDefaultRoute (the F4 command) first writes the built-in route to FileName when that
  // file does not exist; if that fails the error is shown and nothing is loaded.
  void LoadRoute(const std::string& FileName);
  int AddRoutePt(const std::string& FileName);
  void LoadDefaultRoute(const std::string& FileName);
  // Starts playback from the first checkpoint, or stops it; nothing unless RouteLoaded.
  void PlayRoute();
  void DestroyRoute();
  // One tick of playback; Update calls it.
  void StepRoute();

  uint32_t SphereDL = 0;
  uint32_t ArrowDL = 0;
  std::optional<std::vector<TRteInfo>> Route;  // no value: no route
  int32_t RoutePtr = 0;                        // checkpoint being approached
  TVertex RteSrcMod;                           // eye velocity during playback, per tick
  TVertex RteDst;                              // look-at point during playback
  TVertex RteDstMod;                           // its velocity, per tick
  TCamDef UserIni;
  TCamDef FixedIni;
  TVertex Src;
  TVertex Dst;
  TVertex Dir;
  double AngV = 0, AngH = 0, Dist = 0;
  int32_t VelFw = 0, VelLt = 0, VelVt = 0;  // forward, lateral (+ right), vertical (+ up)
  TCtrl Ctrl;
  double Floor = 0;
  bool UseFloor = false;
  double Ceiling = 0;
  bool UseCeiling = false;
  std::atomic<bool> FixedCam{false};
  TCamDef Fixed;
  TVertex FixedDst;
  TJoy Joy;
  bool RouteDisplay = false, RoutePlaying = false, RouteLoaded = false;

 private:
  void ClampAltitude();
  void SpeedFromKeys();
  void MoveHorizontally();
  void Decay();
  void TiltByMouse(int32_t y);
  void JoyLever();
  void SteerEye(const TRteInfo& C);
  void SteerLookAt(const TRteInfo& C);
  void DrawCameraModel() const;
  void DrawRouteMarkers() const;

  cJoystickDevice fJoyDevice;
};
