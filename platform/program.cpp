#include "platform/platform.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace pricewren::platform {

namespace {

std::mutex stateMutex;
std::function<void()> exitRoutine;
std::function<void(int)> endHook;
std::once_flag exitRoutineOnce;
std::string dataFolderOverride;
std::atomic<bool> ending{false};
std::function<bool(std::string_view)> openUrlHook;

std::string withoutTrailingSeparator(QString folder) {
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) {
        folder.chop(1);
    }
    return folder.toStdString();
}

// A folder that packages install into: never a portable install, even when the user may write
// there (root may write anywhere).
bool isSystemFolder(const std::string& folder) {
    for (const char* prefix : {"/usr/", "/bin", "/sbin", "/opt/", "/snap/"}) {
        if (folder.rfind(prefix, 0) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

void setExitRoutine(std::function<void()> routine) {
    std::lock_guard lock(stateMutex);
    exitRoutine = std::move(routine);
}

void setEndProgramHook(std::function<void(int)> hook) {
    std::lock_guard lock(stateMutex);
    ending.store(false); // a test starting afresh
    endHook = std::move(hook);
}

bool programEnding() {
    return ending.load();
}

void endProgram(int code) {
    ending.store(true);
    // A second caller (the exit button while a worker ends the program) waits for the first
    // one's clean-up and then ends the process too; the routine never runs twice.
    std::call_once(exitRoutineOnce, [] {
        std::function<void()> routine;
        {
            std::lock_guard lock(stateMutex);
            routine = exitRoutine;
        }
        try {
            if (routine) {
                routine();
            }
        } catch (...) {
        }
    });
    std::function<void(int)> hook;
    {
        std::lock_guard lock(stateMutex);
        hook = endHook;
    }
    if (hook) {
        hook(code);
    }
    // Workers are not waited for: they end with the process.
    std::fflush(nullptr);
    std::_Exit(code);
}

std::string programFolder() {
    if (QCoreApplication::instance() != nullptr) {
        return withoutTrailingSeparator(QCoreApplication::applicationDirPath());
    }
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : exe.parent_path().string();
}

void setDataFolderOverride(std::string folder) {
    std::lock_guard lock(stateMutex);
    dataFolderOverride = std::move(folder);
}

std::string dataFolder() {
    {
        std::lock_guard lock(stateMutex);
        if (!dataFolderOverride.empty()) {
            return dataFolderOverride;
        }
    }
    const std::string program = programFolder();
    if (!program.empty() && !isSystemFolder(program) &&
        QFileInfo(QString::fromStdString(program)).isWritable()) {
        return program;
    }
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (config.isEmpty()) {
        return program;
    }
    QDir().mkpath(config);
    return withoutTrailingSeparator(config);
}

bool openUrl(std::string_view url) {
    const QUrl address(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())),
                       QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || address.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        return false;
    }
    std::function<bool(std::string_view)> hook;
    {
        std::lock_guard lock(stateMutex);
        hook = openUrlHook;
    }
    if (hook) {
        return hook(url);
    }
    // Window thread: the wiring opens store pages from the menu's action.
    return QDesktopServices::openUrl(address);
}

void setOpenUrlHook(std::function<bool(std::string_view url)> hook) {
    std::lock_guard lock(stateMutex);
    openUrlHook = std::move(hook);
}

} // namespace pricewren::platform
