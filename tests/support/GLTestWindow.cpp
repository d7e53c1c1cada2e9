/*
 * Gives drawing tests a hidden OpenGL window and a recorder that captures message boxes instead of
 * showing them. The recorder installs a capturing handler on construction and puts the previous
 * one back on destruction. The window constructor loads video once per process, creates the window
 * and context, then sets the viewport and clears. On failure FError holds the SDL message and Ok()
 * tests FContext. Pixel reads take the back buffer, so tests draw, read and only then call Swap.
 */
#include "tests/support/GLTestWindow.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "platform/uWindow.h"

TMessageRecorder::TMessageRecorder() {
  // The lambda captures this, so the recorder has to stay where it was made while the handler is
  // installed.
  FPrevious = SetMessageBoxHandler(
      [this](const std::string& Caption, const std::string& Text, TMsgIcon Icon) {
        Messages.push_back({Caption, Text, Icon});
      });
}

TMessageRecorder::~TMessageRecorder() { SetMessageBoxHandler(std::move(FPrevious)); }

namespace {

// Video and the OpenGL library stay loaded for the whole test process: unloading the driver
// with the last window would leave the leak checker unable to tell the driver's own
// leftovers (suppressed) from ours.
bool VideoReady() {
  // A function-local static runs this once, and later windows reuse the result, including a
  // failure.
  static const bool ready =
      SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
  return ready;
}

}  // namespace

TGLTestWindow::TGLTestWindow(int Width, int Height) : FWidth(Width), FHeight(Height) {
  if (!VideoReady()) {
    FError = SDL_GetError();
    return;
  }
  if (!MakeContext()) return;
  glViewport(0, 0, FWidth, FHeight);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

TGLTestWindow::~TGLTestWindow() {
  if (FContext) SDL_GL_DeleteContext(FContext);
  if (FWindow) SDL_DestroyWindow(FWindow);
}

bool TGLTestWindow::MakeContext() {
  FWindow = CreateGlWindow("Sparkfall test", FWidth, FHeight, SDL_WINDOW_HIDDEN, FContext);
  if (!FWindow) {
    FError = SDL_GetError();
    return false;
  }
  SDL_GL_MakeCurrent(FWindow, FContext);
  // Stores the depth size of the context that was actually created.
  SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &FDepthBits);
  return true;
}

std::vector<TPixel> TGLTestWindow::ReadPixels() const {
  std::vector<TPixel> pixels(static_cast<size_t>(FWidth) * FHeight);
  glReadBuffer(GL_BACK);
  // Alignment 1 keeps rows tightly packed so they match the vector's layout.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, FWidth, FHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

TPixel TGLTestWindow::ReadPixel(int X, int Y) const {
  TPixel p{};
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(X, Y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
  return p;
}

int TGLTestWindow::CountLitPixels() const {
  int count = 0;
  // Alpha is ignored, so (0,0,0,255) is not lit.
  for (const TPixel& p : ReadPixels()) count += (p.R | p.G | p.B) != 0;
  return count;
}

void TGLTestWindow::Swap() { SDL_GL_SwapWindow(FWindow); }

void TGLTestWindow::LookAt(double EyeX, double EyeY, double EyeZ, double CentreX, double CentreY,
                           double CentreZ) const {
  glViewport(0, 0, FWidth, FHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(35, double(FWidth) / FHeight, 0.5, 5000);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(EyeX, EyeY, EyeZ, CentreX, CentreY, CentreZ, 0, 0, 1);
  // The w of 1 makes this a positional light, and setting it after gluLookAt fixes it in world
  // space.
  const GLfloat position[] = {-800, -1500, 700, 1}, white[] = {1, 1, 1, 1};
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glLightfv(GL_LIGHT0, GL_POSITION, position);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}
