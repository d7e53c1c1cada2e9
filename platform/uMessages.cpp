/*
 * Carries the WM_ messages as SDL user events of one type, registered once through call_once.
 * PostWindowMessage registers on demand, so posting before InitWindowMessages still finds the
 * type.
 */
#include "platform/uMessages.h"

#include <SDL.h>

#include <atomic>
#include <mutex>

namespace {
// (Uint32)-1 is SDL's "no event type left"; it also marks "not registered yet".
constexpr Uint32 NoEventType = static_cast<Uint32>(-1);
std::atomic<Uint32> MessageEventType{NoEventType};
std::once_flag RegisterOnce;
}  // namespace

void InitWindowMessages() {
  std::call_once(RegisterOnce, [] { MessageEventType = SDL_RegisterEvents(1); });
}

void PostWindowMessage(uint32_t WindowID, uint32_t Msg) {
  InitWindowMessages();
  SDL_Event event{};
  event.type = MessageEventType;
  // SDL had no event type left, so the message is dropped; ReadWindowMessage then matches nothing.
  if (event.type == NoEventType) return;
  event.user.windowID = WindowID;
  event.user.code = static_cast<Sint32>(Msg);
  SDL_PushEvent(&event);
}

bool ReadWindowMessage(const void* Event, uint32_t& WindowID, uint32_t& Msg) {
  const auto* event = static_cast<const SDL_Event*>(Event);
  // The atomic is read once, so the check and the comparison use the same value.
  const Uint32 type = MessageEventType;
  if (type == NoEventType || event->type != type) return false;
  WindowID = event->user.windowID;
  Msg = static_cast<uint32_t>(event->user.code);
  return true;
}
