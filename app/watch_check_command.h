#pragma once
// `pricewren --check-watchlist [--json]`: the watch list checked without a window or a display.
// The rates come from Tarn.ini and the watch list from prices.sqlite in the data folder; the
// check writes history as any run does, sends its alerts to the desktop's notification service
// when a session bus is there, and prints one line per game (a table, or one JSON object each).

#include <cstdio>

namespace pricewren {

// Exit statuses of the headless check.
inline constexpr int watchCheckQuiet = 0;      // nothing alerts
inline constexpr int watchCheckAlerted = 1;    // something alerts
inline constexpr int watchCheckUsage = 2;      // the command line was wrong
inline constexpr int watchCheckImpossible = 3; // no rates, no watch list, or no store answered

// Runs the check. Needs a QCoreApplication (no GUI platform); out and err take the output.
int runWatchCheckCommand(bool json, std::FILE* out = stdout, std::FILE* err = stderr);

} // namespace pricewren
