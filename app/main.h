// The main window: owns the OpenGL context, the camera, the floor and the scene, runs the
// 25 ms frame on the user-interface thread and the periodic simulation tick on a thread of
// its own, routes keys, mouse and menu commands, and hosts the "Effect settings" window.
//
// Start-up: Create (context, fixed OpenGL state, font, camera, lights), then Show (floor,
// scene, settings form, both clocks). Close stops the tick first (waiting for a running
// one), then the frame, then frees the scene, the floor and the camera, then the font.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "app/uAbout.h"
#include "app/uCmdLine.h"
#include "app/uCommands.h"
#include "app/uFramePace.h"
#include "app/uGuiInput.h"
#include "app/uMainInput.h"
#include "app/uNotices.h"
#include "app/uOverlay.h"
#include "app/uScreenshot.h"
#include "settings/uSettingsForm.h"
#include "platform/uWindow.h"

struct ImGuiContext;
class cCamera;
class cLand;
class cWork;
class TSettingsForm;
class TSettingsWindow;

struct THRTimer {
  std::atomic<bool> Started{false};  // the timer callback may run the tick
  uint32_t ID = 0;
  uint32_t Resolution = 0;  // ms; the platform's finest period, 0 when unknown
  uint32_t Interval = 0;    // ms; the period of the tick
};

class TMainForm {
 public:
  // Options: what the command line asked for, done once the window shows.
  explicit TMainForm(TCmdLine Options = {});
  ~TMainForm();

  // Makes the windows, the context and everything that lives with it; false after showing
  // the reason when the program cannot run.
  bool FormCreate();
  void FormShow();
  // Runs the message loop until the main window closes.
  void Run();
  void FormClose();

 private:
  void HandleEvent(const SDL_Event& Event);
  void HandleMainEvent(const SDL_Event& Event);
  void HandleKey(const SDL_Event& Event);
  void HandleMouse(const SDL_Event& Event);
  void OpenGLPanelResize();
  void RenderTimerTimer();
  void DrawScene();
  void DrawMainGui();
  void DrawSettingsWindow();
  bool SettingsWindowDue() const;
  TReadOut ReadOut() const;
  TGuiOver GuiOver();  // what of the GUI takes input, with the pointer where it is now
  void CloseOnEscape();
  void HRTimerProc();
  TCommandTarget CommandTarget();
  void ApplyOverlayClicks(const TOverlayClicks& Clicks);
  void Notice(const std::string& Text);
  void ToggleFullScreen();
  // Puts the settings window beside the main window, as at start, within the main window's
  // display; raised when it has to overlap the main window.
  void PlaceSettingsWindow();
  TFramePixels TakePendingScreenshot();
  void SaveScreenshotOf(const TFramePixels& Shot);
  void PlayCmdLine();
  ImGuiContext* CreateGui(SDL_Window* Window);

  TCmdLine Options;
  TGlWindows Windows;
  bool FInitialized = false;
  bool Running = false;
  THRTimer HRTimer;
  std::string RouteFile;

  std::unique_ptr<cCamera> Camera;
  std::unique_ptr<cLand> Land;
  std::unique_ptr<cWork> FScene;
  std::atomic<cWork*> Scene{nullptr};  // read by the timer thread
  std::unique_ptr<TSettingsForm> SettingsForm;
  std::unique_ptr<TSettingsWindow> SettingsWindow;

  ImGuiContext* MainGui = nullptr;
  ImGuiContext* SettingsGui = nullptr;
  TOverlayState Overlay;
  TNotices Notices;
  bool ScreenshotPending = false;  // taken from the next frame, before it is shown
  bool FullScreen = false;
  SDL_Rect WindowedPlace{0, 0, 0, 0};  // the main window's place before full screen
  TAboutBox AboutBox;
  TAdvPanel AdvPanel;

  // The settings window is drawn only when its input or its form asks for it.
  TGuiInputQueue SettingsInput;
  int SettingsFramesDue = 1;  // frames still to draw after its last input
  TSettingsFields DrawnFields;
  // Who a mouse press went to, until every button is up again.
  TMouseOwner MouseOwner = TMouseOwner::None;

  TFrameBudget Budget;
  TRateMeter FrameRate, TickRate;
  int64_t FramesDone = 0;
  // SPARKFALL_LOG_READOUT set: the read-out line also goes to the log once a second, for
  // measuring the program from outside.
  bool LogReadOut = false;
  double NextReadOutLog = 0;
  bool LoggedParticles = false;  // whether the last line logged counted any particle
  bool LoggedHelp = false;       // whether it was logged with the help panel shown
};
