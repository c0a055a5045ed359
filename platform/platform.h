#pragma once
// The system services the program stands on, in plain C++ signatures: the program's folders and
// its end, files, the settings file's private-profile rules, opening an address, text to date.
// Everything here may be called from any thread unless it says otherwise; nothing here knows a
// window (message boxes and the window's own services are in ui/).

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pricewren::platform {

// ---- program ---------------------------------------------------------------------------------

// Registers the routine that ending the program runs first.
void setExitRoutine(std::function<void()> routine);
// Runs the exit routine, then ends the process without waiting for worker threads.
// Tests replace the final process end with a hook.
[[noreturn]] void endProgram(int code = 0);
void setEndProgramHook(std::function<void(int code)> hook); // hook must not return normally
// Whether endProgram has been called: a failure handler then has nothing left to do (tests'
// end hooks leave by an exception that such a handler must let pass).
bool programEnding();

// The folder that holds the executable (no trailing separator).
std::string programFolder();
// Where Tarn.ini and origin_data.json live: the program's folder when it is writable,
// otherwise the user's configuration folder.
std::string dataFolder();
void setDataFolderOverride(std::string folder); // tests

// Opens an address in the default browser (never through a shell).
bool openUrl(std::string_view url);
// Tests take the addresses openUrl would open through this hook instead of a browser; it sees
// only the addresses that pass openUrl's checks (http or https, a host) and gives the result.
void setOpenUrlHook(std::function<bool(std::string_view url)> hook);

// ---- files -----------------------------------------------------------------------------------

bool fileExists(std::string_view path);
// The whole file; nullopt when it cannot be read.
std::optional<std::string> readWholeFile(std::string_view path);
// The file's lines without their LF or CR LF ends; nullopt when it cannot be read.
std::optional<std::vector<std::string>> readLines(std::string_view path);
// Replaces the file atomically: the bytes go to a new file in the same folder, which is then
// renamed over the name. A name that is a symbolic link is replaced by the new file; the file
// it pointed to is never written. An existing file keeps its permissions; one that may not be
// written is left as it is (false).
bool writeWholeFile(std::string_view path, std::string_view bytes);

// Private-profile INI read and write with the Windows rules: section and key names match
// without regard to case, values are trimmed and cut to the 10240-byte buffer, other sections
// and lines are kept, the file is replaced atomically.
std::string readProfileString(std::string_view path, std::string_view section, std::string_view key,
                              std::string_view fallback = {});
bool writeProfileString(std::string_view path, std::string_view section, std::string_view key,
                        std::string_view value);
// Several keys of one section in one replacement of the file: a crash leaves either all of
// them or none written. False, and nothing written, when any entry could not be.
bool writeProfileStrings(std::string_view path, std::string_view section,
                         const std::vector<std::pair<std::string, std::string>>& entries);

// ---- texts -----------------------------------------------------------------------------------

// Text to date: "YYYY-MM-DD", "YYYY/MM/DD" or "YYYY年MM月DD日" (time part ignored);
// nullopt when it is no date.
struct Date {
    int year = 0;
    int month = 0;
    int day = 0;
};
std::optional<Date> textToDate(std::string_view text);

} // namespace pricewren::platform
