#pragma once
// One holder at a time for a piece of work that two processes must not do together (two checks
// of one watch list would send the same alert twice). The lock lives on a file in the data
// folder and goes with its holder's process, however that ends.

#include <chrono>
#include <string>

namespace pricewren::platform {

class FileLock {
public:
    FileLock() = default;
    // Waits up to `wait` for the lock on the file at path (made when missing, never through a
    // symbolic link).
    FileLock(const std::string& path, std::chrono::milliseconds wait);
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

} // namespace pricewren::platform
