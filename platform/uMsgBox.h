// Every message box of the program goes through ShowMessage, so that tests can replace the
// dialog (a real one would block forever with nobody to click it).
#pragma once

#include <functional>
#include <string>

enum class TMsgIcon { None, Error };

void ShowMessage(const std::string& Caption, const std::string& Text, TMsgIcon Icon = TMsgIcon::None);

using TMsgBoxHandler =
    std::function<void(const std::string& Caption, const std::string& Text, TMsgIcon Icon)>;
// Installs Handler in place of the dialog; returns the previous one. An empty handler
// restores the real dialog.
TMsgBoxHandler SetMessageBoxHandler(TMsgBoxHandler Handler);
