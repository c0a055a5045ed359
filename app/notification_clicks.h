#pragma once
// The check without a window ends once its notifications have gone from the screen, or after a
// bounded wait: until then a click on one shows the watch window, in the window that runs or in
// a program started for it.

#include <chrono>
#include <cstdio>

namespace pricewren {

class DesktopNotifier;

// Waits while notifications of `notifier` that offer the open action are shown, at most `wait`
// (0: not at all). A click asks the running window for its watch window; when no window runs
// and the bus cannot start one, this program is started with the request instead. What went
// wrong goes to err.
void answerNotificationClicks(DesktopNotifier& notifier, std::chrono::milliseconds wait,
                              std::FILE* err);

} // namespace pricewren
