// Requests to end the program that come from outside it: SIGTERM (a session ending, `kill`)
// and SIGINT (Ctrl+C in the terminal that started it).
#pragma once

// Installs the handlers. The first of these signals only records the request, which the
// frame loop and an open message box notice within a few hundredths of a second, so that the
// program closes as it does when its window is closed: a save in progress finishes first. A second
// one ends the program at once, as if no handler were installed, for a program that does
// not respond. A SIGINT that the program was started to ignore (a background job of a shell)
// stays ignored.
void InstallQuitSignals();

// Whether one of those signals has arrived.
bool QuitRequested();
