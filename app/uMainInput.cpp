/*
 * Routes input by a fixed precedence: an open About box or menu outranks the panels, and a held
 * press keeps its owner until it is released.
 */
#include "app/uMainInput.h"

TEscapeCloses EscapeCloses(const TGuiOver& Gui) {
  if (Gui.AboutOpen) return TEscapeCloses::About;
  return Gui.MenuOpen ? TEscapeCloses::Menu : TEscapeCloses::Panels;
}

bool KeyReachesScene(const TGuiOver& Gui) { return !Gui.Modal(); }

TMouseOwner PressOwner(const TGuiOver& Gui) {
  return Gui.Modal() || Gui.Under != TPanel::None ? TMouseOwner::Gui : TMouseOwner::Camera;
}

bool MotionReachesCamera(const TGuiOver& Gui, TMouseOwner Owner) {
  // A held press decides on its own; only a free pointer goes by the panel under it.
  if (Owner != TMouseOwner::None) return Owner == TMouseOwner::Camera;
  return Gui.Under == TPanel::None;
}

bool WheelReachesCamera(const TGuiOver& Gui) { return !Gui.Modal() && !Gui.UnderScrolls; }
