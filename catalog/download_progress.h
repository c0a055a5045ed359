#pragma once
// The caption shown while the catalog downloads: the download text followed by the bytes
// received and, when the answer announced its length, the share of it. A slow link then shows
// that something is happening; updates are throttled to a few a second.

#include <chrono>
#include <cstdint>
#include <string>

namespace pricewren {

// "<downloadCaption> - 已接收 1.2 MB / 28 MB (4%)"; without an announced length only the
// received part.
std::string downloadProgressCaption(std::int64_t received, std::int64_t announced);

// Lets an update through at most once per interval, and never twice for the same figures.
class ProgressThrottle {
public:
    using Clock = std::chrono::steady_clock;
    explicit ProgressThrottle(std::chrono::milliseconds interval, Clock::time_point start)
        : interval_(interval), last_(start) {}

    bool admit(std::int64_t received, Clock::time_point now);

private:
    std::chrono::milliseconds interval_;
    Clock::time_point last_;
    std::int64_t lastReceived_ = -1;
};

} // namespace pricewren
