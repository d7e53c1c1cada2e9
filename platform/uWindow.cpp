/*
 * Creates the program's OpenGL windows through SDL and switches the one shared context between
 * them. CreateGlWindows asks CreateGlWindow for the main window, which tries each entry of Formats
 * in turn through AskPixelFormat until both a window and a context come up. The utility window is
 * then made under the attributes that last succeeded. MakeCurrent is the way to switch windows
 * because it also resets the viewport. DestroyGlWindows undoes CreateGlWindows, also after a
 * partial failure.
 */
#include "platform/uWindow.h"

#include <GL/gl.h>
#include <stb/stb_image.h>

#include <memory>

#include "platform/uMsgBox.h"
#include "platform/uResources.h"

namespace {
// Depth and stencil bits of one candidate; colour sizes and double buffering are the same for
// every candidate.
struct TPixelFormat {
  int Depth, Stencil;
};

// Best first, as a desktop pixel-format chooser would rank them for our request.
constexpr TPixelFormat Formats[] = {{32, 8}, {24, 8}, {16, 8}, {32, 0}, {24, 0}, {16, 0}};

// Resetting first drops any attribute left by an earlier failed candidate, so each request starts
// from SDL's defaults; accumulation buffers are asked for with zero bits.
void AskPixelFormat(TPixelFormat Format) {
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, Format.Depth);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, Format.Stencil);
  SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_ACCUM_GREEN_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_ACCUM_BLUE_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_ACCUM_ALPHA_SIZE, 0);
}

}  // namespace

// Example: the driver "x11" gives true at once; "offscreen" gives true only when SDL_VIDEODRIVER
// is set and not empty. No current driver gives false.
bool VideoShowsWindows() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver) return false;
  const std::string name = driver;
  if (name != "offscreen" && name != "dummy") return true;
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  return asked && *asked;
}

SDL_Window* CreateGlWindow(const std::string& Caption, int Width, int Height, uint32_t Flags,
                           SDL_GLContext& Context) {
  // A window's visual is fixed when it is created, so each format gets a fresh window.
  for (const TPixelFormat& format : Formats) {
    AskPixelFormat(format);
    SDL_Window* window = SDL_CreateWindow(Caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          Width, Height, Flags | SDL_WINDOW_OPENGL);
    // A window that cannot be made with this format is skipped. One whose context fails is
    // destroyed before the next format is tried, so only the returned window is left.
    if (!window) continue;
    Context = SDL_GL_CreateContext(window);
    if (Context) return window;
    SDL_DestroyWindow(window);
  }
  return nullptr;
}

bool SetProgramIcon(SDL_Window* Window) {
  const TResource png = FindResource("PNG", "ICON");
  if (png.Status != TResStatus::Ok) return false;
  int w = 0, h = 0, channels = 0;
  // Four channels are forced whatever the file holds, so each row is w × 4 bytes, as the surface
  // below expects.
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load_from_memory(png.Data, static_cast<int>(png.Size), &w, &h, &channels, 4), stbi_image_free);
  if (!pixels) return false;
  // The surface borrows the pixels without copying them. It is freed before the unique_ptr
  // releases the pixels at return, which is the order this needs.
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels.get(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
  if (!icon) return false;
  SDL_SetWindowIcon(Window, icon);  // SDL keeps a copy
  SDL_FreeSurface(icon);
  return true;
}

bool CreateGlWindows(const std::string& MainCaption, const std::string& UtilityCaption,
                     TGlWindows& Windows) {
  Windows.Main = CreateGlWindow(MainCaption, MainClientWidth, MainClientHeight,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN, Windows.Context);
  if (!Windows.Main) return false;
  SDL_SetWindowMinimumSize(Windows.Main, MainMinWidth, MainMinHeight);
  // Made with the same attributes as the main window, so the context fits it too.
  Windows.Utility = SDL_CreateWindow(UtilityCaption.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                     UtilityWidth, UtilityHeight,
                                     SDL_WINDOW_OPENGL | SDL_WINDOW_UTILITY | SDL_WINDOW_HIDDEN);
  // A failed utility window or context switch tears down everything made so far, the main window
  // and context included.
  if (!Windows.Utility || !MakeCurrent(Windows, Windows.Main)) {
    DestroyGlWindows(Windows);
    return false;
  }
  // Read only after the context is current, since SDL answers these from the current context; an
  // icon that cannot be set does not count as a failure.
  SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &Windows.DepthBits);
  SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &Windows.StencilBits);
  SetProgramIcon(Windows.Main);
  SetProgramIcon(Windows.Utility);
  // A box that belongs to the main window is kept above it and shown with its icon.
  SetMessageBoxParent(Windows.Main);
  return true;
}

void DestroyGlWindows(TGlWindows& Windows) {
  // Detached first, so no message box stays parented to a window that is about to go.
  SetMessageBoxParent(nullptr);
  if (Windows.Context) {
    // The context is released from every window before it is deleted.
    SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(Windows.Context);
  }
  if (Windows.Utility) SDL_DestroyWindow(Windows.Utility);
  if (Windows.Main) SDL_DestroyWindow(Windows.Main);
  // Clearing the record makes a second call do nothing.
  Windows = TGlWindows{};
}

bool MakeCurrent(const TGlWindows& Windows, SDL_Window* Window) {
  // SDL returns non-zero on failure; the viewport is then left as it was.
  if (SDL_GL_MakeCurrent(Window, Windows.Context) != 0) return false;
  int width = 0, height = 0;
  DrawableSize(Window, width, height);
  glViewport(0, 0, width, height);
  return true;
}

void SwapWindow(SDL_Window* Window) { SDL_GL_SwapWindow(Window); }

void DrawableSize(SDL_Window* Window, int& Width, int& Height) {
  SDL_GL_GetDrawableSize(Window, &Width, &Height);
}

bool GlExtensionSupported(const char* Name) { return SDL_GL_ExtensionSupported(Name) == SDL_TRUE; }
