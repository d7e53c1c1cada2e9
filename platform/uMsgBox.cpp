#include "platform/uMsgBox.h"

#include <SDL.h>

#include <atomic>
#include <mutex>

#include "platform/uWindow.h"

namespace {
std::mutex HandlerLock;
TMsgBoxHandler Handler;
std::atomic<SDL_Window*> Parent{nullptr};
}  // namespace

void ShowMessage(const std::string& Caption, const std::string& Text, TMsgIcon Icon) {
  TMsgBoxHandler h;
  {
    std::lock_guard<std::mutex> hold(HandlerLock);
    h = Handler;
  }
  if (h) return h(Caption, Text, Icon);
  const Uint32 flags = Icon == TMsgIcon::Error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
  // When SDL could not reach the display and fell back to drawing into memory, its own box
  // was seen to crash (reaching the display after all): no dialog is tried then.
  const bool fellBack = SDL_GetCurrentVideoDriver() && !VideoShowsWindows();
  if (fellBack || SDL_ShowSimpleMessageBox(flags, Caption.c_str(), Text.c_str(), Parent.load()) != 0)
    SDL_Log("%s: %s", Caption.c_str(), Text.c_str());  // no dialog possible: keep the words
}

TMsgBoxHandler SetMessageBoxHandler(TMsgBoxHandler NewHandler) {
  std::lock_guard<std::mutex> hold(HandlerLock);
  TMsgBoxHandler old = std::move(Handler);
  Handler = std::move(NewHandler);
  return old;
}

void SetMessageBoxParent(SDL_Window* Window) { Parent.store(Window); }
