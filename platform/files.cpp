#include "platform/platform.h"

#include <QString>
#include <QtGlobal>
#include <filesystem>
#include <fstream>
#include <vector>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QSaveFile>
#endif

namespace pricewren::platform {

namespace {

std::filesystem::path toPath(std::string_view path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

} // namespace

bool fileExists(std::string_view path) {
    if (path.empty()) {
        return false;
    }
    std::error_code error;
    return std::filesystem::is_regular_file(toPath(path), error);
}

std::optional<std::string> readWholeFile(std::string_view path) {
    if (!fileExists(path)) {
        return std::nullopt;
    }
    std::ifstream in(toPath(path), std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    // One read of the known size: the fallback catalog is tens of megabytes.
    std::error_code error;
    const auto size = std::filesystem::file_size(toPath(path), error);
    if (error) {
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad()) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::vector<std::string>> readLines(std::string_view path) {
    auto bytes = readWholeFile(path);
    if (!bytes) {
        return std::nullopt;
    }
    std::vector<std::string> lines;
    std::string_view rest = *bytes;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.emplace_back(line);
        if (end == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(end + 1);
    }
    return lines;
}

#if defined(Q_OS_UNIX)

namespace {

// Every byte to the descriptor, through interrupted and short writes.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// A new file of a fresh name beside `path` (same folder, so that a rename can replace the name
// in one step), made with `mode` less the umask; -1 when none could be made.
int createBeside(const std::filesystem::path& path, mode_t mode, std::string& tempPath) {
    static constexpr std::string_view letters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
    const std::filesystem::path folder =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "." + path.filename().string() + ".";
        for (int i = 0; i < 8; ++i) {
            name += letters[pick(random)];
        }
        name += ".new";
        tempPath = (folder / name).string();
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

} // namespace

bool writeWholeFile(std::string_view path, std::string_view bytes) {
    if (path.empty()) {
        return false;
    }
    const std::filesystem::path target = toPath(path);
    // The name is replaced, whatever it names: a symbolic link is replaced by the new file and
    // the file it pointed to is left alone. An existing file keeps its permissions, and one that
    // may not be written is not replaced.
    struct stat existing {};
    const bool regular = ::lstat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    if (regular && ::access(target.c_str(), W_OK) != 0) {
        return false;
    }
    std::string tempPath;
    const int fd = createBeside(target, regular ? S_IRUSR | S_IWUSR : 0666, tempPath);
    if (fd < 0) {
        return false;
    }
    // A new file beside the old name, renamed over it when complete: a crash never leaves a
    // half-written file behind.
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    if (ok && regular) {
        ok = ::fchmod(fd, existing.st_mode & 0777) == 0;
    }
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(tempPath.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(tempPath.c_str());
    }
    return ok;
}

#else

bool writeWholeFile(std::string_view path, std::string_view bytes) {
    if (path.empty()) {
        return false;
    }
    // A new file next to the old one, renamed over it when complete: a crash never leaves a
    // half-written file behind.
    QSaveFile file(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
        static_cast<qint64>(bytes.size())) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

#endif

} // namespace pricewren::platform
