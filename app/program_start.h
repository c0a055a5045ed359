#pragma once
// The program's entry after the process has started: the program-wide objects, the exit
// routine, the main window with its start-up, and the event loop.

namespace pricewren {

// Returns only if the event loop ends without the program having been ended; its result is 0.
int programStart(int argc, char** argv);

// Sets the application's name, version and font (also for tools that show the window).
void setUpApplication();

} // namespace pricewren
