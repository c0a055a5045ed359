#pragma once
// What is asked of the running window from outside it: a click on a notification that the check
// without a window sent, the desktop asking the program to show itself, and the command line's
// request to show the watch window once the window is up. Requests that come before the main
// window shows wait for it.

namespace pricewren {

class MainWindow;
class WatchWiring;

// Offers the window's bus name in the background (a missing or hung bus only means nobody can
// ask). With showWatchList the watch window opens as soon as the main window shows. Call once,
// after the window's features are wired; the watch window asked for is watchList's.
void wireWindowRequests(MainWindow& window, WatchWiring& watchList, bool showWatchList);

} // namespace pricewren
