/*
 * Makes a folder refuse new files by first dropping its write permission and, only when a probe
 * file can still be created (as for the superuser), also setting the Linux immutable flag; undoing
 * clears the flag and gives the owner full access again.
 */
#include "tests/fakes/temp_folder.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>

namespace pricewren::testing {

namespace {

// Reads the inode flags and writes them back with only the immutable bit changed; false when the
// folder cannot be opened or either ioctl fails.
bool setImmutable(const std::filesystem::path& folder, bool on) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) {
        return false;
    }
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

} // namespace

bool makeFolderReadOnly(const std::filesystem::path& folder) {
    std::filesystem::permissions(
        folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                    std::filesystem::perms::group_read | std::filesystem::perms::group_exec);
    // The permission bits were enough, so the immutable flag is left alone.
    if (!canCreateFileIn(folder)) {
        return true;
    }
    return setImmutable(folder, true) && !canCreateFileIn(folder);
}

void makeFolderWritable(const std::filesystem::path& folder) {
    // The flag is cleared first because an immutable folder also refuses a permission change;
    // failures of both steps are ignored.
    setImmutable(folder, false);
    std::error_code ignored;
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ignored);
}

} // namespace pricewren::testing
