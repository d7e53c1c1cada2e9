// The program's two native windows and the one OpenGL compatibility context they share:
// the resizable main window with the picture, and the fixed-size utility window beside it.
// Viewport and matrices belong to the context, so every switch of windows sets the viewport
// from the window's drawable size.
#pragma once

#include <SDL.h>

#include <string>

struct TGlWindows {
  SDL_Window* Main = nullptr;
  SDL_Window* Utility = nullptr;
  SDL_GLContext Context = nullptr;
  int DepthBits = 0;    // of the pixel format actually obtained
  int StencilBits = 0;
};

constexpr int MainClientWidth = 800, MainClientHeight = 600;
constexpr int MainMinWidth = 400, MainMinHeight = 300;
constexpr int UtilityWidth = 200, UtilityHeight = 580;

// Whether SDL's video shows windows to a user. With no display to reach, SDL falls back to
// drivers that draw into memory; a program started there would run unseen and never end.
// Those drivers count as visible only when asked for by name (SDL_VIDEODRIVER), as tests
// and benchmarks do. SDL's video must be initialised.
bool VideoShowsWindows();

// One window (Flags are SDL window flags; OpenGL is added) with a new context made with the
// best pixel format on offer: double-buffered RGBA 8/8/8/8 with 32 depth and 8 stencil bits,
// else the closest (depth 24, then 16; stencil 8, then 0). nullptr when none can be made.
SDL_Window* CreateGlWindow(const std::string& Caption, int Width, int Height, uint32_t Flags,
                           SDL_GLContext& Context);

// Sets the program's icon (the built-in picture) on Window, for the window manager's title bar
// and task switcher; returns false, leaving the window as it was, when it cannot be read.
bool SetProgramIcon(SDL_Window* Window);

// Creates both windows, hidden (the caller places the utility window and shows them), and
// the context, current on the main window. The pixel format asked for is double-buffered
// RGBA 8/8/8/8 with 32 depth and 8 stencil bits; where that is not offered the closest one
// is taken (depth 24, then 16; stencil 8, then 0). Both carry the program's icon, and message
// boxes belong to the main window from then on. Returns false, with nothing left created, when
// no usable context can be made. SDL's video must be initialised.
bool CreateGlWindows(const std::string& MainCaption, const std::string& UtilityCaption,
                     TGlWindows& Windows);
// Deletes the context and both windows; safe on a partly filled or empty record.
void DestroyGlWindows(TGlWindows& Windows);

// Makes the shared context current on Window and sets the viewport to its drawable size.
bool MakeCurrent(const TGlWindows& Windows, SDL_Window* Window);
void SwapWindow(SDL_Window* Window);
// The window's size in drawable pixels (which may differ from its size in screen points).
void DrawableSize(SDL_Window* Window, int& Width, int& Height);
// Whether the current context offers the OpenGL extension Name (such as
// "GL_EXT_texture_filter_anisotropic").
bool GlExtensionSupported(const char* Name);
