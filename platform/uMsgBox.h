// Every message box of the program goes through ShowMessage, so that tests can replace the
// dialog (a real one would block forever with nobody to click it).
#pragma once

#include <functional>
#include <string>

struct SDL_Window;

enum class TMsgIcon { None, Error };

void ShowMessage(const std::string& Caption, const std::string& Text, TMsgIcon Icon = TMsgIcon::None);

using TMsgBoxHandler =
    std::function<void(const std::string& Caption, const std::string& Text, TMsgIcon Icon)>;
// Installs Handler in place of the dialog; returns the previous one. An empty handler
// restores the real dialog.
TMsgBoxHandler SetMessageBoxHandler(TMsgBoxHandler Handler);

// The window message boxes belong to (kept above it, shown with its icon where the window
// manager does so); nullptr for none. Set while the main window exists.
void SetMessageBoxParent(SDL_Window* Window);
