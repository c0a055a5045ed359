#include "platform/open_marker.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace pricewren::platform {

namespace {

// Opens the marker without following a link; a link in its place is removed first. `existed`
// tells whether a plain file was there already.
int openMarker(const std::string& path, bool& existed) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            existed = true;
            return fd;
        }
        if (errno == ELOOP) {
            ::unlink(path.c_str()); // never write through it; its target stays as it is
            continue;
        }
        if (errno != ENOENT) {
            return -1;
        }
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            existed = false;
            return fd;
        }
        if (errno != EEXIST) {
            return -1;
        }
    }
    return -1;
}

// Whether the open descriptor still is the file at path (the last holder may have removed it
// between our open and our lock).
bool stillThere(int fd, const std::string& path) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

} // namespace

OpenMarker::OpenMarker(std::string path) : path_(std::move(path)) {
    for (int attempt = 0; attempt < 4 && fd_ < 0; ++attempt) {
        bool existed = false;
        const int fd = openMarker(path_, existed);
        if (fd < 0) {
            return;
        }
        bool leftBehind = false;
        if (existed && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // There, and nobody holds it: its holder ended without letting go.
            leftBehind = true;
        }
        if (::flock(fd, LOCK_SH) != 0 || !stillThere(fd, path_)) {
            ::close(fd);
            continue;
        }
        fd_ = fd;
        leftBehind_ = leftBehind;
    }
}

OpenMarker::~OpenMarker() {
    release();
}

OpenMarker::OpenMarker(OpenMarker&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)),
      leftBehind_(other.leftBehind_) {}

OpenMarker& OpenMarker::operator=(OpenMarker&& other) noexcept {
    if (this != &other) {
        release();
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
        leftBehind_ = other.leftBehind_;
    }
    return *this;
}

void OpenMarker::keepBehind() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void OpenMarker::release() {
    if (fd_ < 0) {
        return;
    }
    // The last holder is the one that can have the marker to itself.
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0 && stillThere(fd_, path_)) {
        ::unlink(path_.c_str());
    }
    ::close(fd_);
    fd_ = -1;
}

} // namespace pricewren::platform
