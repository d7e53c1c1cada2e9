#include "app/main.h"

#include <GL/gl.h>
#include <backends/imgui_impl_opengl2.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cfloat>
#include <chrono>
#include <thread>

#include "app/uFrameTiming.h"
#include "app/uHrpc.h"
#include "app/uRoomView.h"
#include "app/uScreenshot.h"
#include "camera/uCamera.h"
#include "core/uTicks.h"
#include "core/uTypes.h"
#include "platform/uFiles.h"
#include "platform/uKeys.h"
#include "platform/uMessages.h"
#include "platform/uMsgBox.h"
#include "platform/uQuit.h"
#include "platform/uSimTimer.h"
#include "platform/uUserDirs.h"
#include "render/uLand.h"
#include "render/uLight.h"
#include "render/uText.h"
#include "scene/uWork.h"
#include "settings/uEffectFile.h"
#include "settings/uSettingsForm.h"
#include "settings/uSettingsWindow.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto RenderPeriod = std::chrono::milliseconds(25);
constexpr auto JoystickPeriod = std::chrono::milliseconds(10);

void FatalError(const char* Text) { ShowMessage("Error", Text, TMsgIcon::Error); }

uint32_t WindowIdOf(const SDL_Event& Event) {
  switch (Event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: return Event.key.windowID;
    case SDL_TEXTINPUT: return Event.text.windowID;
    case SDL_MOUSEMOTION: return Event.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return Event.button.windowID;
    case SDL_MOUSEWHEEL: return Event.wheel.windowID;
    case SDL_WINDOWEVENT: return Event.window.windowID;
    default: return 0;
  }
}

// The SDL back end reads the global mouse, which belongs to whichever window is under it:
// only that window's context may see the position and the buttons.
void ClaimMouse(SDL_Window* Window) {
  ImGuiIO& io = ImGui::GetIO();
  if (SDL_GetMouseFocus() == Window) {
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    io.MousePos = ImVec2(static_cast<float>(x), static_cast<float>(y));
    io.ConfigFlags &= ~ImGuiConfigFlags_NoMouseCursorChange;
  } else {
    io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    for (bool& down : io.MouseDown) down = false;
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
  }
}

// Input, when given, is fed after the back end has read the mouse, which it then overrides.
void BeginGuiFrame(ImGuiContext* Gui, SDL_Window* Window, TGuiInputQueue* Input = nullptr) {
  ImGui::SetCurrentContext(Gui);
  ImGui_ImplOpenGL2_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ClaimMouse(Window);
  if (Input) Input->Feed(ImGui::GetIO());
  ImGui::NewFrame();
}

double ClockSeconds() {
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

void EndGuiFrame() {
  ImGui::Render();
  ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace

TMainForm::TMainForm(TCmdLine Options) : Options(std::move(Options)) {}

TMainForm::~TMainForm() {
  for (ImGuiContext* gui : {SettingsGui, MainGui}) {
    if (!gui) continue;
    ImGui::SetCurrentContext(gui);
    MakeCurrent(Windows, Windows.Main);
    ImGui_ImplOpenGL2_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(gui);
  }
  DestroyGlWindows(Windows);
#if defined(__SANITIZE_ADDRESS__)
  // Look for leaks while the OpenGL driver is still loaded: once SDL_Quit unloads it, the
  // driver's own leftovers can no longer be told apart from ours.
  __lsan_do_leak_check();
#endif
  SDL_Quit();
}

bool TMainForm::FormCreate() {
  // Ours rather than SDL's, which only queue a quit event that an open box never reads.
  InstallQuitSignals();
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  ChooseVideoDriver();
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_JOYSTICK) != 0 ||
      !VideoShowsWindows()) {
    // The user sees the one message; the log keeps SDL's own reason for whoever looks.
    SDL_Log("%s", VideoFailure().c_str());
    FatalError("Unable to get a device context.");
    return false;
  }
  InitWindowMessages();
  LogReadOut = SDL_getenv("SPARKFALL_LOG_READOUT") != nullptr;
  FInitialized = false;
  RandomSeedFromClock();
  RouteFile = UserDataDir() + "Route.txt";
  RemoveStaleTemporaries(RouteFile);  // left by a run killed while it saved the route
  SDL_Log("Route.txt and saved effects go to %s, screenshots to %s", UserDataDir().c_str(), PicturesDir().c_str());

  HRTimer.Started = false;
  HRTimer.ID = 0;
  HRTimer.Resolution = GetTimerResolution();
  const TTickPeriod period = ChooseTickPeriod(HRTimer.Resolution);
  TicksPerSecond = period.TicksPerSecond;
  TickInterval = period.TickInterval;
  HRTimer.Interval = period.Interval;
  HrpcInit();

  if (!CreateGlWindows(MainWindowCaption(), SettingsWindowTitle, Windows)) {
    FatalError("Unable to create an OpenGL rendering context.");
    return false;
  }
  SetUpRoomGlState();
  BuildTextFont(DefaultTextFontFile(), 10);

  Camera = std::make_unique<cCamera>();
  Camera->CreateLists();
  PlaceStartCamera(*Camera);

  MainGui = CreateGui(Windows.Main);
  StyleOverlay();
  SettingsGui = CreateGui(Windows.Utility);
  SetupSettingsStyle();
  return true;
}

ImGuiContext* TMainForm::CreateGui(SDL_Window* Window) {
  ImGuiContext* gui = ImGui::CreateContext();
  ImGui::SetCurrentContext(gui);
  ImGui::GetIO().IniFilename = nullptr;
  ImGui_ImplSDL2_InitForOpenGL(Window, Windows.Context);
  ImGui_ImplOpenGL2_Init();
  return gui;
}

void TMainForm::FormShow() {
  if (FInitialized) return;
  FInitialized = true;
  OpenGLPanelResize();

  Land = std::make_unique<cLand>();
  Land->Init();
  const uint32_t settingsId = SDL_GetWindowID(Windows.Utility);
  TPostMessage post = [settingsId](uint32_t Msg) { PostWindowMessage(settingsId, Msg); };
  FScene = std::make_unique<cWork>(Camera->Ctrl, Camera->FixedCam, post);
  FScene->Init();
  Scene = FScene.get();

  SettingsForm = std::make_unique<TSettingsForm>(*ParticMan, post, [this] {
    SDL_RaiseWindow(Windows.Main);
    SDL_SetWindowInputFocus(Windows.Main);
  });
  SettingsForm->EffectsFolder = UserEffectsFolder();
  SettingsForm->Notice = [this](const std::string& Text) { Notice(Text); };
  SettingsWindow = std::make_unique<TSettingsWindow>(*SettingsForm);

  PlaceSettingsWindow();
  // With no window manager the last window shown gets the keyboard: the camera's window.
  SDL_ShowWindow(Windows.Utility);
  SDL_ShowWindow(Windows.Main);
  SDL_SetWindowInputFocus(Windows.Main);

  Running = true;
  HRTimer.ID = StartSimTimer(HRTimer.Interval, [this] { HRTimerProc(); });
  HRTimer.Started = true;
  if (HRTimer.ID != 0) SDL_Log("%s", GetTickPriority().Text.c_str());
  PlayCmdLine();
}

void TMainForm::PlayCmdLine() {
  if (Options.FullScreen) ToggleFullScreen();
  if (Options.Preset != 0) SettingsForm->StartDemoBtClick(Options.Preset);
  if (!Options.Effect.empty() && SettingsForm->LoadEffect(Options.Effect)) SettingsForm->StartBtClick();
  if (!Options.Route.empty()) {
    Camera->LoadRoute(Options.Route);  // one that does not read says why, and does not play
    Camera->PlayRoute();
  }
}

void TMainForm::HRTimerProc() {
  cWork* scene = Scene.load(std::memory_order_acquire);
  if (HRTimer.Started.load(std::memory_order_acquire) && scene) scene->Update();
}

void TMainForm::Run() {
  auto nextFrame = Clock::now();
  auto nextJoy = nextFrame;
  while (Running && !QuitRequested()) {
    const auto due = std::min(nextFrame, nextJoy);
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now());
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(std::max<int64_t>(wait.count(), 0)))) {
      HandleEvent(event);
      while (Running && SDL_PollEvent(&event)) HandleEvent(event);
    }
    const auto now = Clock::now();
    if (Running && now >= nextJoy) {
      Camera->JoyDoMove();
      nextJoy += JoystickPeriod;
      if (nextJoy < now) nextJoy = now + JoystickPeriod;
    }
    if (Running && now >= nextFrame) {
      RenderTimerTimer();
      nextFrame += RenderPeriod;
      if (nextFrame < now) nextFrame = now + RenderPeriod;  // a slow frame skips, not bursts
    }
  }
}

void TMainForm::HandleEvent(const SDL_Event& Event) {
  const uint32_t settingsId = SDL_GetWindowID(Windows.Utility);
  uint32_t windowId = 0, msg = 0;
  if (ReadWindowMessage(&Event, windowId, msg)) {
    if (windowId == settingsId && SettingsForm) SettingsForm->HandleMessage(msg);
    return;
  }
  if (Event.type == SDL_QUIT) {
    Running = false;
    return;
  }
  const uint32_t target = WindowIdOf(Event);
  if (target == 0) return;  // joystick and other device events belong to the program
  if (target == settingsId) {
    // Whatever it is (input, shown, exposed), the window is drawn again for it. Its close
    // button is ignored: the settings window lives as long as the program.
    SettingsInput.Push(Event);
    SettingsFramesDue = 3;  // the frames hover and focus take to settle
    if (Event.type == SDL_MOUSEBUTTONDOWN) SDL_SetWindowInputFocus(Windows.Utility);
    return;
  }
  if (target == SDL_GetWindowID(Windows.Main)) HandleMainEvent(Event);
}

void TMainForm::HandleMainEvent(const SDL_Event& Event) {
  ImGui::SetCurrentContext(MainGui);
  ImGui_ImplSDL2_ProcessEvent(&Event);
  switch (Event.type) {
    case SDL_WINDOWEVENT:
      if (Event.window.event == SDL_WINDOWEVENT_CLOSE) Running = false;
      if (Event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) OpenGLPanelResize();
      if (Event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || Event.window.event == SDL_WINDOWEVENT_MOVED)
        PlaceSettingsWindow();
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: HandleKey(Event); break;
    default: HandleMouse(Event); break;
  }
}

void TMainForm::HandleKey(const SDL_Event& Event) {
  const TKey key = KeyFromSDL(Event.key.keysym.sym);
  const TShiftState shift = ShiftFromSDL(Event.key.keysym.mod, SDL_GetMouseState(nullptr, nullptr));
  if (Event.type == SDL_KEYUP) {
    Camera->KeyUp(key, shift);
    return;
  }
  if (key == VK_ESCAPE) {
    CloseOnEscape();
    return;
  }
  if (!KeyReachesScene(GuiOver())) return;
  TCommandTarget target = CommandTarget();
  FormKeyDown(target, key, shift);
}

void TMainForm::CloseOnEscape() {
  switch (EscapeCloses(GuiOver())) {
    case TEscapeCloses::About: AboutBox.Close(); break;
    case TEscapeCloses::Menu: Overlay.CloseMenu = true; break;
    case TEscapeCloses::Panels: Overlay.HelpVisible = AdvPanel.Visible = false; break;
  }
}

TGuiOver TMainForm::GuiOver() {
  int w = 0, h = 0, x = 0, y = 0;
  SDL_GetWindowSize(Windows.Main, &w, &h);
  SDL_GetMouseState(&x, &y);
  const TPanel under = PanelAt(Overlay, AdvPanel.Visible, w, h, x, y);
  return {AboutBox.IsOpen(), Overlay.MenuOpen, under, PanelScrolls(Overlay, under)};
}

void TMainForm::HandleMouse(const SDL_Event& Event) {
  const TGuiOver gui = GuiOver();
  const bool buttonsHeld = SDL_GetMouseState(nullptr, nullptr) != 0;
  switch (Event.type) {
    case SDL_MOUSEBUTTONDOWN: {
      SDL_SetWindowInputFocus(Windows.Main);
      if (MouseOwner == TMouseOwner::None) MouseOwner = PressOwner(gui);
      if (MouseOwner == TMouseOwner::Gui) break;
      const uint32_t buttons = SDL_GetMouseState(nullptr, nullptr) | SDL_BUTTON(Event.button.button);
      Camera->MouseDown(Event.button.x, Event.button.y, ShiftFromSDL(SDL_GetModState(), buttons));
      break;
    }
    case SDL_MOUSEBUTTONUP:
      if (MouseOwner == TMouseOwner::Camera)
        Camera->MouseUp(ShiftFromSDL(SDL_GetModState(), SDL_GetMouseState(nullptr, nullptr)));
      if (!buttonsHeld) MouseOwner = TMouseOwner::None;
      break;
    case SDL_MOUSEMOTION:
      if (MotionReachesCamera(gui, MouseOwner))
        Camera->MouseMove(Event.motion.x, Event.motion.y, ShiftFromSDL(SDL_GetModState(), Event.motion.state));
      break;
    case SDL_MOUSEWHEEL: {
      if (!WheelReachesCamera(gui)) break;
      const int notches = Event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -Event.wheel.y : Event.wheel.y;
      Camera->MouseWheel(notches * 120 / 8);  // truncates toward zero
      break;
    }
    default: break;
  }
}

TCommandTarget TMainForm::CommandTarget() {
  cWork* scene = Scene.load();
  return {
      .Camera = *Camera,
      .Scene = scene,
      .ParticMan = scene ? ParticMan : nullptr,
      .RouteFile = RouteFile,
      .PressPlay = [this] { SettingsForm->StartBtClick(); },
      .ShowAbout = [this] { AboutBox.Show(); },
      .ToggleHelp = [this] { Overlay.HelpVisible = !Overlay.HelpVisible; },
      .ShowMoreProducts = [this] { AdvPanel.Show(); },
      .ToggleLight = [](uint8_t Slot) { SetLightSwitch(Slot, !IsLightOn(Slot)); },
      .ToggleWireFrame = [this] { Land->SetWireFrame(!Land->WireFrame()); },
      .ClearEffect = [this] { SettingsForm->ClearBtClick(); },
      .ToggleFullScreen = [this] { ToggleFullScreen(); },
      .Screenshot = [this] { ScreenshotPending = true; },
      .Notice = [this](const std::string& Text) { Notice(Text); },
  };
}

void TMainForm::Notice(const std::string& Text) { Notices.Add(Text, TNotices::TClock::now()); }

// A borderless window over the whole display rather than a video-mode change: it works the same
// with any window manager or none, and the settings window can stay on top of it.
void TMainForm::ToggleFullScreen() {
  if (FullScreen) {
    SDL_SetWindowBordered(Windows.Main, SDL_TRUE);
    SDL_SetWindowSize(Windows.Main, WindowedPlace.w, WindowedPlace.h);
    SDL_SetWindowPosition(Windows.Main, WindowedPlace.x, WindowedPlace.y);
  } else {
    SDL_Rect display{0, 0, 0, 0};
    if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(Windows.Main), 0), &display) != 0) {
      Notice(std::string("Full screen is not available: ") + SDL_GetError());
      return;
    }
    SDL_GetWindowPosition(Windows.Main, &WindowedPlace.x, &WindowedPlace.y);
    SDL_GetWindowSize(Windows.Main, &WindowedPlace.w, &WindowedPlace.h);
    SDL_SetWindowBordered(Windows.Main, SDL_FALSE);
    SDL_SetWindowPosition(Windows.Main, display.x, display.y);
    SDL_SetWindowSize(Windows.Main, display.w, display.h);
  }
  FullScreen = !FullScreen;
  OpenGLPanelResize();
  PlaceSettingsWindow();
}

void TMainForm::PlaceSettingsWindow() {
  if (!SettingsWindow) return;
  int left = 0, top = 0, width = 0, height = 0, settingsLeft = 0, settingsTop = 0;
  SDL_GetWindowPosition(Windows.Main, &left, &top);
  SDL_GetWindowSize(Windows.Main, &width, &height);
  SDL_Rect display{0, 0, 0, 0};
  const int index = SDL_GetWindowDisplayIndex(Windows.Main);
  if (index < 0 || SDL_GetDisplayUsableBounds(index, &display) != 0) display = {0, 0, 0, 0};
  SettingsWindowPlace({left, top, width, height}, {display.x, display.y, display.w, display.h}, settingsLeft,
                      settingsTop);
  SDL_SetWindowPosition(Windows.Utility, settingsLeft, settingsTop);
  // Over the main window (full screen, or a main window reaching the display's edge) it must
  // stay on top to stay usable; the keyboard stays with the main window.
  const bool shown = SDL_GetWindowFlags(Windows.Main) & SDL_WINDOW_SHOWN;
  if (shown && settingsLeft < left + width) {
    SDL_RaiseWindow(Windows.Utility);
    SDL_SetWindowInputFocus(Windows.Main);
  }
}

void TMainForm::SaveScreenshotOf(const TFramePixels& Shot) {
  try {
    Notice("Screenshot saved: " + SaveScreenshot(PicturesDir(), PngFromBottomUp(Shot.W, Shot.H, Shot.Rgb)));
  } catch (const std::runtime_error& e) {
    ShowMessage("Error", e.what(), TMsgIcon::Error);
  }
}

void TMainForm::OpenGLPanelResize() {
  if (!Windows.Context) return;
  int w = 0, h = 0;
  DrawableSize(Windows.Main, w, h);
  SetRoomProjection(w, h);
}

TFramePixels TMainForm::TakePendingScreenshot() {
  if (!ScreenshotPending) return {};
  ScreenshotPending = false;
  int w = 0, h = 0;
  DrawableSize(Windows.Main, w, h);
  return ReadFramePixels(w, h);
}

void TMainForm::RenderTimerTimer() {
  // The particles are thinned when drawing them all would push the frame past its budget.
  if (ParticMan) ParticMan->SetDrawLimit(Budget.Limit());
  // A message box waited for during the frame (one the settings window raised, say) is no
  // cost of drawing, and the screenshot is encoded only once the frame is timed, or the
  // budget would take either for the particles' cost and thin them.
  const TFrameClocks clocks{ClockSeconds, SecondsInMessageBoxes};
  TFramePixels shot;
  const double now = TimeFrame(
      Budget, clocks,
      [&] {
        MakeCurrent(Windows, Windows.Main);
        Camera->Update();
        Land->Update();
        DrawScene();
        DrawMainGui();
        shot = TakePendingScreenshot();  // read before the swap, while the back buffer holds it
        SwapWindow(Windows.Main);
        if (SettingsWindowDue()) DrawSettingsWindow();
        return ParticMan ? ParticMan->DrawnCount() : size_t{0};
      },
      [&] {
        if (!shot.Rgb.empty()) SaveScreenshotOf(shot);
      });
  FrameRate.Add(now, ++FramesDone);
  if (cWork* scene = Scene.load()) TickRate.Add(now, scene->TickCount());
  // Also at once when particles appear or vanish and when the help panel comes or goes, so
  // that the frame that first shows it can be timed.
  const bool any = ParticMan && ParticMan->LiveCount() > 0;
  const bool help = Overlay.HelpVisible;
  if (LogReadOut && (now >= NextReadOutLog || any != LoggedParticles || help != LoggedHelp)) {
    SDL_Log("read-out at %.3f s: %s%s", now, ReadOutText(ReadOut()).c_str(), help ? "  (help shown)" : "");
    NextReadOutLog = now + 1;
    LoggedParticles = any;
    LoggedHelp = help;
  }
}

TReadOut TMainForm::ReadOut() const {
  cWork* scene = Scene.load();
  return {FrameRate.PerSecond(), TickRate.PerSecond(), ParticMan ? ParticMan->LiveCount() : 0,
          ParticMan ? ParticMan->DrawnEvery() : 1, scene && scene->Pause.load()};
}

void TMainForm::DrawScene() {
  HrpcStart();
  DrawRoom(*Camera, *Land, Scene.load());
  int w = 0, h = 0;
  DrawableSize(Windows.Main, w, h);
  Land->DrawPositionInfo(ViewOf(*Camera), w, h, HrpcAvailable, FrameTime, ReadOutText(ReadOut()));
  HrpcStop();
}

void TMainForm::DrawMainGui() {
  int w = 0, h = 0;
  SDL_GetWindowSize(Windows.Main, &w, &h);
  BeginGuiFrame(MainGui, Windows.Main);
  ApplyOverlayClicks(DrawOverlay(Overlay, w, h));
  DrawNotices(Notices.Visible(TNotices::TClock::now()), Overlay.HelpVisible ? HelpPanelWidth : 0, static_cast<float>(w),
              static_cast<float>(h));
  if (AdvPanel.Visible) AdvPanel.Draw(static_cast<float>(w), static_cast<float>(h));
  AboutBox.Draw();
  EndGuiFrame();
  glColor4f(1, 1, 1, 1);  // the GUI leaves its last colour behind
}

void TMainForm::ApplyOverlayClicks(const TOverlayClicks& Clicks) {
  if (Clicks.UseJoystick) {
    TCommandTarget target = CommandTarget();
    SetJoystick(target, Overlay.UseJoystickChecked);
  }
  if (Clicks.Help) Overlay.HelpVisible = !Overlay.HelpVisible;
  if (Clicks.About) AboutBox.Show();
  if (Clicks.MoreProducts) AdvPanel.Show();
}

bool TMainForm::SettingsWindowDue() const {
  return SettingsFramesDue > 0 || !SettingsInput.Empty() || !(SettingsForm->Fields == DrawnFields) ||
         SettingsForm->FocusFieldPending;
}

void TMainForm::DrawSettingsWindow() {
  MakeCurrent(Windows, Windows.Utility);
  glClearColor(0.94f, 0.94f, 0.94f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glClearColor(0, 0, 0, 0);
  // A field to correct takes the keyboard, whichever window had it.
  if (SettingsForm->FocusFieldPending) SDL_SetWindowInputFocus(Windows.Utility);
  BeginGuiFrame(SettingsGui, Windows.Utility, &SettingsInput);
  SettingsWindow->Draw();
  EndGuiFrame();
  // A focus moved: the frames that make the field active are drawn without waiting for input.
  const int held = SettingsWindow->TakeKeysHeld();
  SettingsInput.HoldKeys(held);
  SettingsFramesDue = std::max(SettingsFramesDue, held + 1);
  // The main window's swap is the frame's one wait for the display; where the interval
  // belongs to the context, it is put back for it.
  const int interval = SDL_GL_GetSwapInterval();
  SDL_GL_SetSwapInterval(0);
  SwapWindow(Windows.Utility);
  MakeCurrent(Windows, Windows.Main);
  SDL_GL_SetSwapInterval(interval);
  if (SettingsFramesDue > 0) --SettingsFramesDue;
  DrawnFields = SettingsForm->Fields;
}

void TMainForm::FormClose() {
  HRTimer.Started = false;
  if (HRTimer.ID != 0) {
    KillSimTimer(HRTimer.ID);  // returns once no tick is running
    HRTimer.ID = 0;
  }
  Running = false;
  SettingsWindow.reset();
  SettingsForm.reset();
  Scene = nullptr;
  FScene.reset();
  Land.reset();
  Camera.reset();
  FreeTextFont();
}
