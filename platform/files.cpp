#include "platform/platform.h"

#include <QSaveFile>
#include <QString>
#include <filesystem>
#include <fstream>
#include <vector>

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

} // namespace pricewren::platform
