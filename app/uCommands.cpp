#include "app/uCommands.h"

#include "camera/uCamera.h"
#include "physics/cPartics.h"
#include "scene/uWork.h"

TCommand CommandForKey(TKey Key) {
  switch (Key) {
    case VK_RETURN:
    case VK_SPACE: return TCommand::PressPlay;
    case VK_HOME:
    case VK_F2: return TCommand::About;
    case VK_F1: return TCommand::Help;
    case VK_F3: return TCommand::MoreProducts;
    case 'C': return TCommand::SwitchCamera;
    case 'J': return TCommand::SwitchJoystick;
    case 'K': return TCommand::SwitchRoomLight;
    case 'L': return TCommand::SwitchCameraLight;
    case 'O': return TCommand::StepOnce;
    case 'P': return TCommand::SwitchPause;
    case 'R': return TCommand::ResetCamera;
    case 'W': return TCommand::SwitchWireFrame;
    case VK_F4: return TCommand::LoadRoute;
    case VK_F5: return TCommand::PlayRoute;
    case VK_F6: return TCommand::PauseRoute;
    case VK_F7: return TCommand::ShowRoute;
    case VK_F8: return TCommand::AddRoutePoint;
    default: return TCommand::None;
  }
}

void FormKeyDown(TCommandTarget& Target, TKey Key, TShiftState Shift) {
  Target.Camera.KeyDown(Key, Shift);
  RunCommand(Target, CommandForKey(Key));
}

void RunCommand(TCommandTarget& T, TCommand Command) {
  cCamera& camera = T.Camera;
  switch (Command) {
    case TCommand::None: break;
    case TCommand::PressPlay:
      if (T.ParticMan && !T.ParticMan->IsRunning()) T.PressPlay();
      break;
    case TCommand::About: T.ShowAbout(); break;
    case TCommand::Help: T.ToggleHelp(); break;
    case TCommand::MoreProducts: T.ShowMoreProducts(); break;
    case TCommand::SwitchCamera: camera.ToggleFixedCam(); break;
    case TCommand::SwitchJoystick: camera.Joy.Enabled = !camera.Joy.Enabled; break;
    case TCommand::SwitchRoomLight: T.ToggleLight(0); break;
    case TCommand::SwitchCameraLight: T.ToggleLight(1); break;
    case TCommand::StepOnce:
      if (T.Scene) {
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
    case TCommand::LoadRoute: camera.LoadDefaultRoute(T.RouteFile); break;
    case TCommand::PlayRoute: camera.PlayRoute(); break;
    case TCommand::PauseRoute: camera.RoutePlaying = !camera.RoutePlaying; break;
    case TCommand::ShowRoute: camera.RouteDisplay = !camera.RouteDisplay; break;
    case TCommand::AddRoutePoint: camera.AddRoutePt(T.RouteFile); break;
  }
}
