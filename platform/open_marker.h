#pragma once
// A marker file that stands for "in use" while any process of the program holds it, and tells
// the next user when the last holder ended without letting go (a crash or a kill).
//
// Several processes may use the same data at once (the window and a check run by a timer), so
// the marker is shared: each holder keeps a shared lock on it, and only the last one to let go
// removes it. A holder that is killed loses its lock with its process; the marker stays behind
// unlocked, and that is what "left behind" means. The marker is never written through a
// symbolic link: a link found in its place is removed and a plain file made instead.

#include <string>

namespace pricewren::platform {

class OpenMarker {
public:
    OpenMarker() = default;
    // Takes a share of the marker at path, making it when it is missing.
    explicit OpenMarker(std::string path);
    // Lets go; the last holder removes the file.
    ~OpenMarker();
    OpenMarker(OpenMarker&& other) noexcept;
    OpenMarker& operator=(OpenMarker&& other) noexcept;
    OpenMarker(const OpenMarker&) = delete;
    OpenMarker& operator=(const OpenMarker&) = delete;

    // Whether this object holds a share of the marker (false when it could not be made).
    bool held() const { return fd_ >= 0; }
    // Whether the marker was there, held by nobody, when this share was taken: its last holder
    // ended without letting go.
    bool foundLeftBehind() const { return leftBehind_; }
    // Lets go without removing the marker, so that the next user still finds it left behind
    // (the check it calls for was not made).
    void keepBehind();

private:
    void release();

    std::string path_;
    int fd_ = -1;
    bool leftBehind_ = false;
};

} // namespace pricewren::platform
