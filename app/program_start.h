#pragma once
// The program's entry after the process has started: the program-wide objects, the exit
// routine, the main window with its start-up, and the event loop.

#include <functional>

namespace pricewren {

// Registers the program's exit routine; the observer (tests) learns how many worker threads
// were still running when it ran.
void installExitRoutine(std::function<void(int workers)> observer = {});

// Returns the status of a command line that asks for no window (--help, --version, unknown
// arguments); otherwise only if the event loop ends without the program having been ended, with 0.
int programStart(int argc, char** argv);

// Sets the application's name, version and font (also for tools that show the window).
void setUpApplication();

} // namespace pricewren
