#pragma once
// The program's command line: --help and --version answer and end the program before any
// window is made; anything the program does not know is answered with the usage and status 2.
// Qt's own options (-platform, -style, -display, ...) pass through to the GUI runtime.

#include <QStringList>
#include <optional>
#include <string>

namespace pricewren {

struct CommandLineAnswer {
    std::optional<int> exitCode; // empty: go on and start the program
    std::string out;             // for standard output
    std::string err;             // for standard error
    bool checkWatchList = false; // --check-watchlist: the headless check, no window
    bool json = false;           // with it, --json: one JSON object per game
    // With it, --wait-for-clicks: after its result the check keeps its notifications clickable
    // (the timer's unit passes it; a terminal or a script gets its answer at once).
    bool waitForClicks = false;
    bool showWatchList = false; // --show-watchlist: the watch window opens with the window
};

// Reads the arguments (the first is the program's path). Needs a QCoreApplication with the
// program's name and version set.
CommandLineAnswer readCommandLine(const QStringList& arguments);

// Reads argv before the GUI runtime starts, so --help and --version work without a display.
// Prints the answer and gives the status to end with, or nothing when the program should start;
// then showWatchList (when given) says whether the watch window should open with the window.
std::optional<int> handleCommandLine(int argc, char** argv, bool* showWatchList = nullptr);

} // namespace pricewren
