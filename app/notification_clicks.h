#pragma once
// The timer's check (--wait-for-clicks) ends once its notifications have gone from the screen,
// the notification service has left the bus, or after a bounded wait: until then a click on one
// shows the watch window, in the window that runs or in a program started for it.

#include <chrono>
#include <cstdio>

namespace pricewren {

class DesktopNotifier;

// The longest wait for a click, whatever ClickWaitMinutes says: well below the timer unit's
// TimeoutStartSec (30 min), which also has to cover the check itself.
inline constexpr std::chrono::milliseconds kMaxClickWait = std::chrono::minutes(20);

// Waits while notifications of `notifier` that offer the open action are shown, at most `wait`
// (0: not at all), and no longer than the notification service stays on the bus. A click asks
// the running window for its watch window; when no window runs and the bus cannot start one,
// this program is started with the request instead, in a user unit of its own when this check
// runs in one (so that it does not end with the timer's unit). What went wrong goes to err.
void answerNotificationClicks(DesktopNotifier& notifier, std::chrono::milliseconds wait,
                              std::FILE* err);

} // namespace pricewren
