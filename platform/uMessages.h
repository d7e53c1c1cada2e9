// Notifications posted between threads to the settings window. They are queued, never
// sent synchronously, and handled in posting order on the user-interface thread.
#pragma once

#include <cstdint>
#include <functional>

enum : uint32_t {
  WM_PLAYSTOP = 0x401,      // play or stop the current effect
  WM_FOCUSMAIN = 0x402,     // bring the main window to the front
  WM_EFFWAITING = 0x403,    // emission ended; the Play button shows "wait..."
  WM_EFFCOMPLETED = 0x404,  // the effect is over; the Play button shows "Play" again
  WM_EFFOUTOFMEMORY = 0x405,  // particles of the effect could not be stored; some were left out
  WM_CLEAREFFECT = 0x406,   // remove every particle at once and end the effect
};

// How a producer posts a message; the program binds it to PostWindowMessage, tests to a
// recorder.
using TPostMessage = std::function<void(uint32_t Msg)>;

// Registers the SDL event type that carries the messages; call once after SDL_Init.
void InitWindowMessages();
// Queues Msg for the window with SDL id WindowID; safe from any thread.
void PostWindowMessage(uint32_t WindowID, uint32_t Msg);
// If Event (an SDL_Event*) carries a posted message, stores its window id and number and
// returns true.
bool ReadWindowMessage(const void* Event, uint32_t& WindowID, uint32_t& Msg);
