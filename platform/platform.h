#pragma once
// The program's stand-in for the GUI runtime and the system calls, in plain C++ signatures.
// Everything here may be called from any thread unless it says otherwise.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pricewren::platform {

// ---- threads ---------------------------------------------------------------------------------

bool isGuiThread();
// Runs fn on the GUI thread and waits for it; a direct call when already there.
void runOnGuiThread(const std::function<void()>& fn);
// Starts a detached worker thread that is never joined. An exception that escapes the body is
// logged; onFailure, when given, then runs on the same thread with the exception's text, so the
// work can put the window back in a usable state or end the program.
void startThread(std::function<void()> body,
                 std::function<void(const std::string& what)> onFailure = {});
// How many worker threads (startThread's and runBlockingOffGui's) have not finished yet.
int workerThreadsRunning();
// Waits ms milliseconds; on the GUI thread window events go on being processed meanwhile,
// elsewhere it is a plain sleep.
void waitMs(int ms);
// Waits until the main window has shown its present state: asks it to repaint and returns once
// that paint has been done (so the window is on screen, exposed, and painted as it is now), or
// after maxMs, whichever comes first. On the GUI thread window events go on being processed
// meanwhile. Without a main window there is nothing to show and it returns at once. Returns
// whether the paint came within maxMs.
bool waitUntilWindowPainted(int maxMs);
// Milliseconds spent so far in waitUntilWindowPainted (benchmarks read it).
double startupWaitTotalMs();
// Runs work on a worker thread while the GUI thread waits in a local event loop with the main
// window's input disabled, so the window keeps painting. Off the GUI thread it is a direct call.
void runBlockingOffGui(const std::function<void()>& work);

// ---- boxes -----------------------------------------------------------------------------------

enum class Icon { None, Error };

// A modal message box with an OK button; the text is always shown as plain text.
void messageBox(std::string_view text, std::string_view title, Icon icon = Icon::None);
// A modal text input box with OK and Cancel; empty when cancelled.
std::string inputBox(std::string_view prompt, std::string_view title,
                     std::string_view initial = {});

// Tests answer boxes through these hooks instead of a person. A message hook receives every
// message box (text, title) instead of showing it; an input hook gives the answer.
struct MessageRecord {
    std::string text;
    std::string title;
    Icon icon = Icon::None;
};
void setMessageHook(std::function<void(const MessageRecord&)> hook);
void setInputHook(std::function<std::string(std::string_view prompt, std::string_view title)> hook);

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
