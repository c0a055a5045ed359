#include "platform/platform.h"

#include <QSaveFile>
#include <QString>
#include <filesystem>
#include <fstream>
#include <iterator>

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
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return std::nullopt;
    }
    return bytes;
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
