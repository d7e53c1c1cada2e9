#include "platform/uMsgBox.h"

#include <SDL.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/Support.h"
#include "platform/uChildren.h"
#include "platform/uQuit.h"
#include "platform/uWindow.h"

namespace {
constexpr size_t MessageColumns = 60;
std::mutex HandlerLock;
TMsgBoxHandler Handler;
std::atomic<SDL_Window*> Parent{nullptr};
std::atomic<int64_t> MicrosecondsInBoxes{0};

constexpr auto QuitPoll = std::chrono::milliseconds(20);

// SDL shows its box from a child process of the thread that asked for it and waits for that
// child; ending the child closes the box and lets the thread go on. The box has nothing to
// save, so it is killed outright (a terminal's Ctrl+C reaches it too, and it runs with this
// program's handlers).
void CloseBoxesOf(pid_t Thread) {
  for (const pid_t child : ChildrenOfThread(Thread)) kill(child, SIGKILL);
}

// Watches for a request to end the program while the calling thread waits for a box.
class TBoxWatch {
 public:
  TBoxWatch() : fThread(static_cast<pid_t>(syscall(SYS_gettid))), fWatch([this] { Watch(); }) {}
  ~TBoxWatch() {
    {
      std::lock_guard<std::mutex> hold(fLock);
      fClosed = true;
    }
    fChanged.notify_one();
    fWatch.join();
  }
  TBoxWatch(const TBoxWatch&) = delete;
  TBoxWatch& operator=(const TBoxWatch&) = delete;

 private:
  void Watch() {
    std::unique_lock<std::mutex> hold(fLock);
    // Until the box has closed: the child may not exist yet when the request comes.
    while (!fChanged.wait_for(hold, QuitPoll, [this] { return fClosed; }))
      if (QuitRequested()) CloseBoxesOf(fThread);
  }

  const pid_t fThread;
  std::mutex fLock;
  std::condition_variable fChanged;
  bool fClosed = false;
  std::thread fWatch;  // last: starts once the rest is ready
};

void ShowSdlBox(const std::string& Caption, const std::string& Text, TMsgIcon Icon) {
  const Uint32 flags = Icon == TMsgIcon::Error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
  // When SDL could not reach the display and fell back to drawing into memory, its own box
  // was seen to crash (reaching the display after all): no dialog is tried then.
  const bool fellBack = SDL_GetCurrentVideoDriver() && !VideoShowsWindows();
  // The box is as wide as its longest line: a long message is broken into lines that fit a
  // window.
  const std::string wrapped = WrapText(Text, MessageColumns);
  int shown = -1;
  if (!fellBack && !QuitRequested()) {
    const auto start = std::chrono::steady_clock::now();
    {
      const TBoxWatch watch;
      shown = SDL_ShowSimpleMessageBox(flags, Caption.c_str(), wrapped.c_str(), Parent.load());
    }
    MicrosecondsInBoxes += std::chrono::duration_cast<std::chrono::microseconds>(
                               std::chrono::steady_clock::now() - start)
                               .count();
    if (SDL_WasInit(SDL_INIT_EVENTS)) DropInputQueuedDuringBox();
  }
  // No dialog possible, or closed because the program ends: keep the words.
  if (shown != 0 || QuitRequested()) SDL_Log("%s: %s", Caption.c_str(), Text.c_str());
}

// SDL_FilterEvents keeps the events for which this gives 1.
int KeepUnlessInput(void*, SDL_Event* Event) {
  switch (Event->type) {
    case SDL_KEYDOWN:
    case SDL_TEXTEDITING:
    case SDL_TEXTEDITING_EXT:
    case SDL_TEXTINPUT:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEWHEEL: return 0;
    default: return 1;
  }
}
}  // namespace

void ShowMessage(const std::string& Caption, const std::string& Text, TMsgIcon Icon) {
  TMsgBoxHandler h;
  {
    std::lock_guard<std::mutex> hold(HandlerLock);
    h = Handler;
  }
  if (h) return h(Caption, Text, Icon);
  ShowSdlBox(Caption, Text, Icon);
}

TMsgBoxHandler SetMessageBoxHandler(TMsgBoxHandler NewHandler) {
  std::lock_guard<std::mutex> hold(HandlerLock);
  TMsgBoxHandler old = std::move(Handler);
  Handler = std::move(NewHandler);
  return old;
}

void SetMessageBoxParent(SDL_Window* Window) { Parent.store(Window); }

double SecondsInMessageBoxes() { return static_cast<double>(MicrosecondsInBoxes.load()) / 1e6; }

void DropInputQueuedDuringBox() {
  SDL_PumpEvents();  // what the display holds for the windows joins the queue first
  SDL_FilterEvents(KeepUnlessInput, nullptr);
}
