// The main window's key commands. Every key stroke goes to the camera first (the arrow
// keys steer there); then the key selects at most one command. The commands work on the
// camera and the scene directly and reach the windows and OpenGL through the hooks, so the
// table runs in tests without a window.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/uKeys.h"

class cCamera;
class cWork;
class cParticMan;

enum class TCommand {
  None,
  PressPlay,          // Enter, Space: the Play button, while no effect runs
  About,              // Home, F2
  Help,               // F1
  MoreProducts,       // F3
  SwitchCamera,       // C
  SwitchJoystick,     // J
  SwitchRoomLight,    // K
  SwitchCameraLight,  // L
  StepOnce,           // O
  SwitchPause,        // P
  ResetCamera,        // R
  SwitchWireFrame,    // W
  LoadRoute,          // F4
  PlayRoute,          // F5
  PauseRoute,         // F6
  ShowRoute,          // F7
  AddRoutePoint,      // F8
  ClearEffect,        // Delete: every particle gone, the effect over
  FullScreen,         // F11
  Screenshot,         // F12
};

// A key of the table, with its name as the help panel and the README write it.
struct TCommandKey {
  TKey Key;
  TCommand Command;
  const char* Name;
};
std::span<const TCommandKey> CommandKeys();

TCommand CommandForKey(TKey Key);

struct TCommandTarget {
  cCamera& Camera;
  cWork* Scene = nullptr;          // none before the first show
  cParticMan* ParticMan = nullptr;  // the scene's
  std::string RouteFile;           // "Route.txt" in the user's data folder (platform/uUserDirs)
  std::function<void()> PressPlay;  // posts the Play request to the settings window
  std::function<void()> ShowAbout;
  std::function<void()> ToggleHelp;
  std::function<void()> ShowMoreProducts;
  std::function<void(uint8_t Slot)> ToggleLight;  // from the light's current OpenGL state
  std::function<void()> ToggleWireFrame;
  std::function<void()> ClearEffect;  // posts the Clear request to the settings window
  std::function<void()> ToggleFullScreen;
  std::function<void()> Screenshot;
  std::function<void(const std::string& Text)> Notice;  // a line at the bottom of the window
};

void FormKeyDown(TCommandTarget& Target, TKey Key, TShiftState Shift);
void RunCommand(TCommandTarget& Target, TCommand Command);
// Switches the joystick on or off; switched on with no joystick to read, says so.
void SetJoystick(TCommandTarget& Target, bool Enabled);
