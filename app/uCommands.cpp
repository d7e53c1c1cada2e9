/*
 * Maps keys to commands through one table and runs each command on the target's camera, scene and
 * hooks. FormKeyDown gives every key to the camera before looking it up, so a key steers even when
 * it selects no command. Route commands make the route folder first and report through Notice,
 * which does nothing while that hook is unset. Scene commands do nothing while Scene is null.
 */
#include "app/uCommands.h"

#include "camera/uCamera.h"
#include "physics/cPartics.h"
#include "platform/uFiles.h"
#include "platform/uUserDirs.h"
#include "scene/uWork.h"

namespace {

// Looked up in order and the first matching row wins, so a key listed twice would only run its
// first command; several keys may share one command (Enter and Space, Home and F2).
constexpr TCommandKey KeyTable[] = {
    {VK_RETURN, TCommand::PressPlay, "Enter"},
    {VK_SPACE, TCommand::PressPlay, "Space"},
    {VK_HOME, TCommand::About, "Home"},
    {VK_F2, TCommand::About, "F2"},
    {VK_F1, TCommand::Help, "F1"},
    {VK_F3, TCommand::MoreProducts, "F3"},
    {'C', TCommand::SwitchCamera, "C"},
    {'J', TCommand::SwitchJoystick, "J"},
    {'K', TCommand::SwitchRoomLight, "K"},
    {'L', TCommand::SwitchCameraLight, "L"},
    {'O', TCommand::StepOnce, "O"},
    {'P', TCommand::SwitchPause, "P"},
    {'R', TCommand::ResetCamera, "R"},
    {'W', TCommand::SwitchWireFrame, "W"},
    {VK_F4, TCommand::LoadRoute, "F4"},
    {VK_F5, TCommand::PlayRoute, "F5"},
    {VK_F6, TCommand::PauseRoute, "F6"},
    {VK_F7, TCommand::ShowRoute, "F7"},
    {VK_F8, TCommand::AddRoutePoint, "F8"},
    {VK_DELETE, TCommand::ClearEffect, "Delete"},
    {VK_F11, TCommand::FullScreen, "F11"},
    {VK_F12, TCommand::Screenshot, "F12"},
};

void Notice(TCommandTarget& T, const std::string& Text) {
  if (T.Notice) T.Notice(Text);
}

// The route's folder is made when a route is first written into it; when it cannot be, the
// write that follows says why.
void MakeRouteFolder(const TCommandTarget& T) {
  try {
    // Keeps everything up to and including the last '/', e.g. "a/b/Route.txt" gives "a/b/".
    MakeFolders(T.RouteFile.substr(0, T.RouteFile.rfind('/') + 1));
  } catch (const EFileError&) {
  }
}

// "1 checkpoint", "18 checkpoints".
std::string Counted(size_t Count, const std::string& Noun) {
  return std::to_string(Count) + " " + Noun + (Count == 1 ? "" : "s");
}

void LoadRoute(TCommandTarget& T) {
  MakeRouteFolder(T);
  // Checked before loading so that the notice below reports the file as written only when
  // LoadDefaultRoute has just created it.
  const bool existed = FileExists(T.RouteFile);
  T.Camera.LoadDefaultRoute(T.RouteFile);
  if (!existed && FileExists(T.RouteFile)) Notice(T, "Route file written: " + T.RouteFile);
  if (T.Camera.RouteLoaded)
    Notice(T, "Route loaded: " + Counted(T.Camera.Route->size(), "checkpoint"));
}

void AddRoutePoint(TCommandTarget& T) {
  MakeRouteFolder(T);
  const int number = T.Camera.AddRoutePt(T.RouteFile);
  // AddRoutePt returns the new checkpoint's number; zero or less means no point was added, and
  // nothing is said.
  if (number > 0) Notice(T, "Checkpoint " + std::to_string(number) + " added to " + T.RouteFile);
}

}  // namespace

std::span<const TCommandKey> CommandKeys() { return KeyTable; }

TCommand CommandForKey(TKey Key) {
  for (const TCommandKey& k : KeyTable)
    if (k.Key == Key) return k.Command;
  return TCommand::None;
}

void FormKeyDown(TCommandTarget& Target, TKey Key, TShiftState Shift) {
  Target.Camera.KeyDown(Key, Shift);
  RunCommand(Target, CommandForKey(Key));
}

void SetJoystick(TCommandTarget& T, bool Enabled) {
  T.Camera.Joy.Enabled = Enabled;
  if (Enabled && T.Camera.Joy.Error) Notice(T, "No joystick found");
}

void RunCommand(TCommandTarget& T, TCommand Command) {
  cCamera& camera = T.Camera;
  switch (Command) {
    case TCommand::None: break;
    case TCommand::PressPlay:
      // The key is inert without a particle manager or while an effect already runs.
      if (T.ParticMan && !T.ParticMan->IsRunning()) T.PressPlay();
      break;
    case TCommand::About: T.ShowAbout(); break;
    case TCommand::Help: T.ToggleHelp(); break;
    case TCommand::MoreProducts: T.ShowMoreProducts(); break;
    case TCommand::SwitchCamera: camera.ToggleFixedCam(); break;
    // Goes through SetJoystick so that switching on with no joystick gives the notice.
    case TCommand::SwitchJoystick: SetJoystick(T, !camera.Joy.Enabled); break;
    case TCommand::SwitchRoomLight: T.ToggleLight(0); break;
    case TCommand::SwitchCameraLight: T.ToggleLight(1); break;
    case TCommand::StepOnce:
      if (T.Scene) {
        // Leaves the scene paused with Step set and updates it at once, so each press advances
        // from a paused state.
        T.Scene->Pause = true;
        T.Scene->Step = true;
        T.Scene->Update();
      }
      break;
    case TCommand::SwitchPause:
      if (T.Scene) T.Scene->Pause = !T.Scene->Pause;
      break;
    case TCommand::ResetCamera: camera.ResetPos(); break;
    case TCommand::SwitchWireFrame: T.ToggleWireFrame(); break;
    case TCommand::LoadRoute: LoadRoute(T); break;
    case TCommand::PlayRoute: camera.PlayRoute(); break;
    // Flips the flag directly, whereas F5 goes through the camera's PlayRoute.
    case TCommand::PauseRoute: camera.RoutePlaying = !camera.RoutePlaying; break;
    case TCommand::ShowRoute: camera.RouteDisplay = !camera.RouteDisplay; break;
    case TCommand::AddRoutePoint: AddRoutePoint(T); break;
    case TCommand::ClearEffect: T.ClearEffect(); break;
    case TCommand::FullScreen: T.ToggleFullScreen(); break;
    case TCommand::Screenshot: T.Screenshot(); break;
  }
}
