#pragma once
// `pricewren --check-watchlist [--json]`: the watch list checked without a window or a display.
// The rates come from Tarn.ini and the watch list from prices.sqlite in the data folder; the
// check writes its prices, the games' rule state and its alerts in one transaction, sends its alerts to the desktop's notification service
// when a session bus is there, and prints one line per game (a table, or one JSON object each).

#include <cstdio>

namespace pricewren {

// Exit statuses of the headless check.
inline constexpr int watchCheckQuiet = 0;      // nothing alerts
inline constexpr int watchCheckAlerted = 1;    // something alerts
inline constexpr int watchCheckUsage = 2;      // the command line was wrong
inline constexpr int watchCheckImpossible = 3; // no rates, no watch list, or no store answered

// Runs the check. Needs a QCoreApplication (no GUI platform); out and err take the output.
// The result is printed and the status given as soon as the alerts are delivered; only with
// waitForClicks (the timer's unit) does it then wait for a click on its notifications, after
// letting go of the one-check lock.
int runWatchCheckCommand(bool json, bool waitForClicks = false, std::FILE* out = stdout,
                         std::FILE* err = stderr);

} // namespace pricewren
