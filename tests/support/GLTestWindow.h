// A hidden window with an OpenGL compatibility context for tests that draw, plus a recorder
// that stands in for message boxes (a real dialog would block a test forever).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/uMsgBox.h"

struct TRecordedMessage {
  std::string Caption;
  std::string Text;
  TMsgIcon Icon;
};

// Collects every ShowMessage while it lives; restores the previous handler when it ends.
class TMessageRecorder {
 public:
  TMessageRecorder();
  ~TMessageRecorder();
  TMessageRecorder(const TMessageRecorder&) = delete;
  TMessageRecorder& operator=(const TMessageRecorder&) = delete;

  std::vector<TRecordedMessage> Messages;

 private:
  TMsgBoxHandler FPrevious;
};

struct TPixel {
  uint8_t R, G, B, A;
};

// Inits SDL video, opens the hidden window and makes its context current; the viewport covers
// the whole window. Ok() is false (with Error() saying why) when no context could be had.
class TGLTestWindow {
 public:
  explicit TGLTestWindow(int Width = 128, int Height = 128);
  ~TGLTestWindow();
  TGLTestWindow(const TGLTestWindow&) = delete;
  TGLTestWindow& operator=(const TGLTestWindow&) = delete;

  bool Ok() const { return FContext != nullptr; }
  const std::string& Error() const { return FError; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  int DepthBits() const { return FDepthBits; }

  // Reads the back buffer: draw, read, and only then swap. Rows come bottom row first.
  std::vector<TPixel> ReadPixels() const;
  TPixel ReadPixel(int X, int Y) const;  // X, Y from the bottom-left corner
  // How many pixels of the window are not the clear colour black.
  int CountLitPixels() const;
  // Clears the window and looks from Eye at Centre as the program's camera does (35 degree
  // field of view, near 0.5, far 5000, Z up), lit by one white light where the room light is.
  void LookAt(double EyeX, double EyeY, double EyeZ, double CentreX, double CentreY, double CentreZ) const;
  void Swap();

 private:
  bool MakeContext();

  SDL_Window* FWindow = nullptr;
  SDL_GLContext FContext = nullptr;
  int FWidth, FHeight;
  int FDepthBits = 0;
  std::string FError;
};
