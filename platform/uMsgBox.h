// Every message box of the program goes through ShowMessage, so that tests can replace the
// dialog (a real one would block forever with nobody to click it).
#pragma once

#include <functional>
#include <string>

struct SDL_Window;

enum class TMsgIcon { None, Error };

// Shows the box and returns once it is closed. A request to end the program (uQuit) closes
// an open box within a few hundredths of a second, and once one has arrived no box is shown:
// the text goes to the log. Input that reached the program's windows while the box was up is
// dropped on return (DropInputQueuedDuringBox).
void ShowMessage(const std::string& Caption, const std::string& Text, TMsgIcon Icon = TMsgIcon::None);

using TMsgBoxHandler =
    std::function<void(const std::string& Caption, const std::string& Text, TMsgIcon Icon)>;
// Installs Handler in place of the dialog; returns the previous one. An empty handler
// restores the real dialog.
TMsgBoxHandler SetMessageBoxHandler(TMsgBoxHandler Handler);

// The window message boxes belong to (kept above it, shown with its icon where the window
// manager does so); nullptr for none. Set while the main window exists.
void SetMessageBoxParent(SDL_Window* Window);

// Seconds the program has spent waiting for message boxes so far: a frame that waited for
// one leaves that time out of what it cost.
double SecondsInMessageBoxes();

// Drops the key presses, typed text, clicks, wheel turns and pointer moves waiting in the
// event queue: while a box was up they were meant for the box, or typed blind, and must not
// start commands once it closes. Key and button releases stay, so that nothing counts as
// held down for ever.
void DropInputQueuedDuringBox();
