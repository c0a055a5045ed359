#pragma once
// A shared, thread-safe record of what the logic did to the fake window and list, in order, so a
// test can check the sequence of captions, enabled states and list operations.

#include <mutex>
#include <string>
#include <vector>

namespace pricewren::fakes {

class EventLog {
public:
    void add(std::string entry) {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
    }
    std::vector<std::string> entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        entries_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> entries_;
};

} // namespace pricewren::fakes
