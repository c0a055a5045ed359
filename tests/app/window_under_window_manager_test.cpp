// The program started three times on one data folder under a real window manager (openbox on
// an Xvfb server of the test's own, 1366 x 768), quit each time by a click on its 退出 button:
// the start dialog opens in the middle of the screen without a maximise button, the main
// window's frame lies inside the screen at every start, and starts 2 and 3 show the window to
// the pixel where the user left it in start 1; the watch window opens inside the screen and stays
// in front of the main window. Run at scale 1 and again at scale 1.5.
// The program (wm_start_probe: the program's own start with a line saying where its 退出
// button is) prices against the demo store on loopback. Skipped, saying so, where Xvfb, openbox,
// xdotool or xprop is not installed (scripts/packages.txt lists them).

#include "tests/fakes/demo_store_session.h"
#include "tests/fakes/temp_folder.h"
#include "tools/demo_store/demo_store.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pricewren {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The size given to Xvfb for its one screen; workArea falls back to the whole of it when the
// window manager publishes no work area.
constexpr int screenWidth = 1366;
constexpr int screenHeight = 768;

// Finds an executable of that name by walking PATH folder by folder, first match wins; with PATH
// unset it looks in /usr/bin and /bin. The full path matters because Child::start hands argv[0] to
// execve, which does no search of its own.
std::optional<std::string> onPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const fs::path candidate = fs::path(folder) / name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
    }
    return std::nullopt;
}

// A child process with its standard output on a pipe (stderr to `log`).
class Child {
public:
    Child() = default;
    // Not copyable: a copy would hold the same pid and pipe, and both destructors would signal the
    // one child and close the one descriptor.
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    // Destruction stops the child, so a test that ends early on a failed ASSERT leaves no process
    // behind.
    ~Child() { stop(); }

    // keepFd: a descriptor the child inherits as it is (-1: none).
    bool start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               const std::string& log, int keepFd = -1) {
        // The pipe is made close-on-exec so that neither end leaks into the program; the child's
        // dup2 onto descriptor 1 makes a copy without that flag, and that copy is what survives
        // execve.
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) {
            return false;
        }
        pid_ = ::fork();
        // In the child: stdout goes to the pipe, stderr is appended to the shared log, or left as
        // it was if the log cannot be opened.
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            const int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (err >= 0) {
                ::dup2(err, 2);
            }
            // Clearing FD_CLOEXEC is what lets Xvfb keep the -displayfd pipe end across execve;
            // the pipes made with O_CLOEXEC still close.
            if (keepFd >= 0) {
                ::fcntl(keepFd, F_SETFD, 0);
            }
            // execve wants null-ended arrays of char*; the strings stay alive because exec either
            // replaces the process image or fails into _exit(127).
            std::vector<char*> args;
            for (const std::string& a : argv) {
                args.push_back(const_cast<char*>(a.c_str()));
            }
            args.push_back(nullptr);
            // The environment is exactly env: nothing of the test's own environment is passed on,
            // so each caller lists DISPLAY, HOME and the rest itself.
            std::vector<char*> envp;
            for (const std::string& e : env) {
                envp.push_back(const_cast<char*>(e.c_str()));
            }
            envp.push_back(nullptr);
            ::execve(args[0], args.data(), envp.data());
            ::_exit(127);
        }
        ::close(out[1]);
        // The parent keeps only the read end; with its own write end closed, a read sees end of
        // file once the child and whatever inherited its stdout have exited.
        out_ = out[0];
        // pid_ is -1 when fork failed, which makes start return false.
        return pid_ > 0;
    }

    // The next line of its output that starts with `prefix`; nullopt after `wait`.
    std::optional<std::string> lineStarting(const std::string& prefix,
                                            std::chrono::milliseconds wait) {
        // Lines already in buffer_ are searched first, so one chunk read can answer several calls;
        // lines without the prefix are consumed and lost, and text after the last newline waits in
        // buffer_ for more.
        const auto end = std::chrono::steady_clock::now() + wait;
        for (;;) {
            std::size_t eol;
            while ((eol = buffer_.find('\n')) != std::string::npos) {
                std::string line = buffer_.substr(0, eol);
                buffer_.erase(0, eol + 1);
                if (line.rfind(prefix, 0) == 0) {
                    return line;
                }
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            // After end of file (out_ is -1) or past the deadline, only buffered lines could
            // match, and those were just searched, so it gives up.
            if (left.count() <= 0 || out_ < 0) {
                return std::nullopt;
            }
            pollfd p{out_, POLLIN, 0};
            // A poll that times out or is interrupted goes round again; the remaining time is
            // recomputed, and once it is used up the next pass returns nullopt.
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
                continue;
            }
            char chunk[512];
            const ssize_t got = ::read(out_, chunk, sizeof chunk);
            // End of file or a read error closes the pipe; the loop then searches what is buffered
            // once more and returns nullopt.
            if (got <= 0) {
                ::close(out_);
                out_ = -1;
                continue;
            }
            buffer_.append(chunk, static_cast<std::size_t>(got));
        }
    }

    // Its exit status, once it has ended within `wait`; nullopt otherwise.
    std::optional<int> waitForExit(std::chrono::milliseconds wait) {
        // Polls waitpid without blocking every 50 ms. A normal exit gives its code; a death by
        // signal gives 128 plus the signal number, so SIGTERM (15) gives 143.
        const auto end = std::chrono::steady_clock::now() + wait;
        while (pid_ > 0) {
            int status = 0;
            const pid_t done = ::waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                // Once reaped, pid_ is cleared so that stop and later calls neither signal nor
                // wait on that pid again.
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (std::chrono::steady_clock::now() > end) {
                return std::nullopt;
            }
            std::this_thread::sleep_for(50ms);
        }
        // With no child, or one already reaped, there is no status to give.
        return std::nullopt;
    }

    // Sends SIGTERM and allows 3 s; a child still running then is killed with SIGKILL and reaped
    // with a blocking wait. Calling it again, or on a Child never started, does nothing.
    void stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            if (!waitForExit(3000ms)) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, nullptr, 0);
            }
            pid_ = -1;
        }
        if (out_ >= 0) {
            ::close(out_);
            out_ = -1;
        }
    }

    // Used by the test to find the program's windows with xdotool search --pid; -1 before start
    // and after the child was reaped.
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    // Output read from the pipe but not yet handed out; it may hold whole lines beyond the one
    // returned, which later calls see first.
    std::string buffer_;
};

// Pulls every decimal integer out of tool output in order; a minus sign counts only right before a
// digit, and everything else separates. Example: "Position: 10,-5 (screen: 0)" gives 10, -5, 0.
// Hex text such as 0x1a00003 would come apart into 0, 1 and 3, so only decimal output is read this
// way.
std::vector<int> numbersIn(const std::string& text) {
    std::vector<int> numbers;
    std::size_t i = 0;
    while (i < text.size()) {
        if ((text[i] >= '0' && text[i] <= '9') ||
            (text[i] == '-' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9')) {
            std::size_t used = 0;
            numbers.push_back(std::stoi(text.substr(i), &used));
            i += used;
        } else {
            ++i;
        }
    }
    return numbers;
}

// A rectangle in X screen pixels: its top left corner and its size.
struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
    // Edges are inclusive: a frame exactly filling the area is inside, one reaching a pixel past
    // the right or bottom edge is not.
    bool inside(const Rect& area) const {
        return x >= area.x && y >= area.y && x + width <= area.x + area.width &&
               y + height <= area.y + area.height;
    }
};

// Prints as WIDTHxHEIGHT+X+Y, the form X geometry strings use, for readable failure messages.
std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
}

// Each test gets its own Xvfb server, openbox and demo store, started in SetUp and stopped in
// TearDown; the parameter is the QT_SCALE_FACTOR value passed to the program.
class WindowUnderWindowManager : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // GTEST_SKIP in SetUp skips the test body; TearDown still runs, and with folder still
        // empty it removes nothing.
        for (const char* tool : {"Xvfb", "openbox", "xdotool", "xprop"}) {
            if (!onPath(tool)) {
                GTEST_SKIP() << tool << " is not installed: the window manager test needs Xvfb, "
                             << "openbox, xdotool and xprop (scripts/packages.txt)";
            }
        }
        folder = testing::freshFolder("wm");
        log = (folder / "children.log").string();
        startServer();
        // An empty display means Xvfb never wrote its display number within the wait.
        ASSERT_FALSE(display.empty()) << "Xvfb did not start; see " << log;
        std::vector<std::string> env = {"DISPLAY=" + display, "HOME=" + folder.string()};
        ASSERT_TRUE(windowManager.start({*onPath("openbox")}, env, log));
        // openbox announces itself by setting _NET_SUPPORTING_WM_CHECK on the root window, and
        // xprop then prints a window id for it; polled up to 100 times 100 ms apart, about 10 s.
        bool managed = false;
        for (int i = 0; i < 100 && !managed; ++i) {
            managed =
                x("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos;
            if (!managed) {
                std::this_thread::sleep_for(100ms);
            }
        }
        ASSERT_TRUE(managed) << "openbox did not take the screen; see " << log;

        DemoStoreOptions options;
        options.catalogOffers = 60;
        store = testing::startDemoStore(folder, options);
        ASSERT_TRUE(store != nullptr);
        // The demo store's endpoints go into a file whose path each start of the program gets in
        // PRICEWREN_ENDPOINTS.
        endpoints = (folder / "endpoints.ini").string();
        std::ofstream(endpoints) << store->endpointsFileText();

        // The program keeps its files beside itself: one folder, three starts.
        data = folder / "program";
        fs::create_directories(data);
        program = data / "wm_start_probe";
        std::error_code error;
        // A hard link avoids copying the binary; where linking fails, as it does across file
        // systems, a copy is made, and error ends up holding the copy's result.
        fs::create_hard_link(PRICEWREN_WM_PROBE, program, error);
        if (error) {
            fs::copy_file(PRICEWREN_WM_PROBE, program, error);
        }
        ASSERT_FALSE(error) << error.message();
    }

    void TearDown() override {
        windowManager.stop();
        server.stop();
        testing::stopDemoStore(store);
        // A failed test keeps its folder, the children's log included, and prints where it is.
        if (!HasFailure() && !folder.empty()) {
            fs::remove_all(folder);
        } else if (!folder.empty()) {
            std::printf("kept for a look: %s\n", folder.c_str());
        }
    }

    // Xvfb picks a free display number itself and writes it, ended by a newline, to the descriptor
    // named by -displayfd; that descriptor is the pipe's write end, passed as keepFd so it
    // survives execve.
    void startServer() {
        int pipe[2];
        ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
        const std::string size =
            std::to_string(screenWidth) + "x" + std::to_string(screenHeight) + "x24";
        server.start({*onPath("Xvfb"), "-displayfd", std::to_string(pipe[1]), "-screen", "0", size,
                      "-nolisten", "tcp"},
                     {}, log, pipe[1]);
        ::close(pipe[1]);
        // The parent's write end was closed just before, so a read returns end of file if Xvfb
        // dies before writing, rather than waiting out the poll.
        std::string number;
        pollfd p{pipe[0], POLLIN, 0};
        // Each byte is awaited up to 10 s; end of file, a newline or a timeout ends the number.
        // Example: "99\n" sets display to ":99".
        while (::poll(&p, 1, 10000) > 0) {
            char c;
            if (::read(pipe[0], &c, 1) != 1 || c == '\n') {
                break;
            }
            number += c;
        }
        ::close(pipe[0]);
        // An empty number leaves display empty, which SetUp reports as Xvfb not starting.
        if (!number.empty()) {
            display = ":" + number;
        }
    }

    // The output of an X tool run against the test's display.
    std::string x(const std::string& command) const {
        // The command runs through the shell with DISPLAY set for it alone; stderr is dropped, so
        // a failing tool yields empty or partial output, which callers treat as nothing found.
        const std::string line = "DISPLAY=" + display + " " + command + " 2>/dev/null";
        std::string output;
        // If the shell cannot be started the output is simply empty.
        FILE* pipe = ::popen(line.c_str(), "r");
        if (pipe == nullptr) {
            return output;
        }
        std::array<char, 512> chunk{};
        while (std::fgets(chunk.data(), chunk.size(), pipe) != nullptr) {
            output += chunk.data();
        }
        ::pclose(pipe);
        return output;
    }

    // A window's client area (xdotool) and the frame the window manager drew around it.
    struct Placed {
        Rect client;
        Rect frame;
    };
    // Example: "Window 4194307 / Position: 100,50 (screen: 0) / Geometry: 800x600" gives 4194307,
    // 100, 50, 0, 800, 600, so the client is 800x600+100+50. Extents are left, right, top, bottom,
    // the window-manager standard's order; with 1, 1, 22, 4 the frame is 802x626+99+28.
    std::optional<Placed> placed(const std::string& window) const {
        const std::vector<int> geometry = numbersIn(x("xdotool getwindowgeometry " + window));
        // "Window N / Position: X,Y (screen: 0) / Geometry: WxH"
        const std::vector<int> extents =
            numbersIn(x("xprop -id " + window + " _NET_FRAME_EXTENTS"));
        // Too few numbers means the window is gone or its extents are not set yet; callers assert
        // on the nullopt.
        if (geometry.size() < 6 || extents.size() < 4) {
            return std::nullopt;
        }
        Placed p;
        p.client = {geometry[1], geometry[2], geometry[4], geometry[5]};
        // Reading the last four numbers skips any digits earlier in xprop's line.
        const int left = extents[extents.size() - 4], right = extents[extents.size() - 3],
                  top = extents[extents.size() - 2], bottom = extents[extents.size() - 1];
        p.frame = {p.client.x - left, p.client.y - top, p.client.width + left + right,
                   p.client.height + top + bottom};
        return p;
    }

    // _NET_WORKAREA lists x, y, width and height per desktop; the first desktop's four are taken,
    // and without it the whole screen.
    Rect workArea() const {
        const std::vector<int> area = numbersIn(x("xprop -root _NET_WORKAREA"));
        if (area.size() < 4) {
            return {0, 0, screenWidth, screenHeight};
        }
        return {area[0], area[1], area[2], area[3]};
    }

    // Retries xdotool search every 100 ms until it prints a window id and returns the first one;
    // an empty string means none appeared within wait. Which window comes first when several match
    // is xdotool's order.
    std::string firstWindow(const std::string& search, std::chrono::milliseconds wait) const {
        const auto end = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < end) {
            std::stringstream found(x("xdotool search " + search));
            std::string window;
            if (found >> window) {
                return window;
            }
            std::this_thread::sleep_for(100ms);
        }
        return {};
    }

    fs::path folder;
    fs::path data;
    fs::path program;
    std::string log;
    // ":N" as Xvfb reported it, put into DISPLAY for every child and every X tool run.
    std::string display;
    std::string endpoints;
    Child server;
    Child windowManager;
    std::unique_ptr<DemoStore> store;
};

// Each start is a new process on the same data folder, ended by a click on its quit button; the
// frame each later start shows is compared with the frame the previous start left.
TEST_P(WindowUnderWindowManager, ThreeStartsOpenInsideTheScreenWhereTheUserLeftTheWindow) {
    const std::string scale = GetParam();
    const Rect area = workArea();
    std::optional<Rect> left; // where start 1 left the frame
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE("start " + std::to_string(start) + " at scale " + scale);
        Child app;
        // The environment is complete: HOME and XDG_RUNTIME_DIR point into the test folder and the
        // session bus address names a socket never created here, so the program reaches no desktop
        // session of the machine running the test.
        ASSERT_TRUE(
            app.start({program.string()},
                      {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "QT_SCALE_FACTOR=" + scale,
                       "PRICEWREN_ENDPOINTS=" + endpoints, "LANG=C.UTF-8",
                       "HOME=" + folder.string(), "XDG_RUNTIME_DIR=" + folder.string(),
                       "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (folder / "no-bus").string(),
                       "PATH=/usr/bin:/bin"},
                      log));

        // The start dialog: in the middle of the screen, frame and all, with no maximise button.
        const std::string dialog =
            firstWindow("--onlyvisible --pid " + std::to_string(app.pid()), 30s);
        ASSERT_FALSE(dialog.empty()) << "no start dialog; see " << log;
        // The half second lets the window manager finish placing and framing the dialog before it
        // is measured.
        std::this_thread::sleep_for(500ms);
        const std::optional<Placed> asked = placed(dialog);
        ASSERT_TRUE(asked.has_value());
        EXPECT_TRUE(asked->frame.inside(area)) << asked->frame;
        // dx and dy are how far the frame's centre lies from the work area's centre. Example: a
        // 402x226 frame at 482,271 in a 1366x768 area has its centre at 683,384, so both are 0.
        const int dx = asked->frame.x + asked->frame.width / 2 - (area.x + area.width / 2);
        const int dy = asked->frame.y + asked->frame.height / 2 - (area.y + area.height / 2);
        // Placed before its frame is known, it is centred for a common frame's size: off by
        // half the difference to the frame drawn at most.
        EXPECT_LE(std::abs(dx), 6) << asked->frame;
        EXPECT_LE(std::abs(dy), 10) << asked->frame;
        // The window manager lists the actions it allows for the window; the dialog must offer
        // close but no MAXIMIZE action.
        const std::string actions = x("xprop -id " + dialog + " _NET_WM_ALLOWED_ACTIONS");
        EXPECT_NE(actions.find("_NET_WM_ACTION_CLOSE"), std::string::npos) << actions;
        EXPECT_EQ(actions.find("MAXIMIZE"), std::string::npos) << actions;
        // Return accepts the dialog; --sync waits until the dialog is active so the key reaches
        // it.
        x("xdotool windowactivate --sync " + dialog + " key --clearmodifiers Return");

        // The probe prints "ready ID X Y": the main window's X id and its quit button's centre in
        // device pixels. Up to 90 s, since this includes listing the catalog from the demo store.
        const std::optional<std::string> ready = app.lineStarting("ready ", 90s);
        ASSERT_TRUE(ready.has_value()) << "the window never got ready; see " << log;
        const std::vector<int> said = numbersIn(*ready);
        ASSERT_EQ(said.size(), 3u) << *ready;
        const std::string window = std::to_string(said[0]);
        std::optional<Placed> shown = placed(window);
        ASSERT_TRUE(shown.has_value());
        EXPECT_TRUE(shown->frame.inside(area)) << shown->frame << " on " << area;
        // Equal rectangles would mean zero extents, and inside() would then be checking the client
        // area rather than a frame.
        EXPECT_NE(shown->frame, shown->client) << "the window manager drew no frame";
        // From start 2 on, the frame must be exactly the one the previous start left.
        if (left) {
            EXPECT_EQ(shown->frame, *left);
        }

        int quitX = said[1];
        int quitY = said[2];
        if (start == 1) {
            // The user drags the window elsewhere: that is the place the next starts keep.
            const int x0 = std::max(area.x, area.x + (area.width - shown->frame.width) / 3) +
                           (shown->client.x - shown->frame.x);
            const int y0 = std::max(area.y, area.y + (area.height - shown->frame.height) / 2) +
                           (shown->client.y - shown->frame.y);
            x("xdotool windowmove --sync " + window + " " + std::to_string(x0) + " " +
              std::to_string(y0));
            // A second for openbox to carry out the move; the result is then measured rather than
            // assumed.
            std::this_thread::sleep_for(1000ms);
            const std::optional<Placed> moved = placed(window);
            ASSERT_TRUE(moved.has_value());
            EXPECT_TRUE(moved->frame.inside(area)) << moved->frame;
            // The quit button moves with the client area, so its screen point is shifted by the
            // same amount.
            quitX += moved->client.x - shown->client.x;
            quitY += moved->client.y - shown->client.y;
            shown = moved;
        }
        // Whatever start this is, its frame becomes the one the next start must match.
        left = shown->frame;

        if (start == 2) {
            // The watch window (Ctrl+Shift+L) opens inside the screen and stays in front of the
            // main window when that is activated again; Alt+F4 closes it.
            x("xdotool windowactivate --sync " + window + " key --clearmodifiers ctrl+shift+l");
            std::string watch;
            // Any visible window of the process other than the main window is taken as the watch
            // window; polled up to 100 times, about 10 s.
            for (int i = 0; i < 100 && watch.empty(); ++i) {
                std::stringstream found(
                    x("xdotool search --onlyvisible --pid " + std::to_string(app.pid())));
                std::string id;
                while (found >> id) {
                    if (id != window) {
                        watch = id;
                    }
                }
                if (watch.empty()) {
                    std::this_thread::sleep_for(100ms);
                }
            }
            ASSERT_FALSE(watch.empty()) << "Ctrl+Shift+L opened no watch window";
            std::this_thread::sleep_for(1000ms);
            const std::optional<Placed> watchPlaced = placed(watch);
            ASSERT_TRUE(watchPlaced.has_value());
            EXPECT_TRUE(watchPlaced->frame.inside(area)) << watchPlaced->frame;
            x("xdotool windowactivate --sync " + window);
            std::this_thread::sleep_for(500ms);
            // _NET_CLIENT_LIST_STACKING lists managed windows bottom to top, so the watch window
            // appearing later in the text means it lies above the main window.
            const std::string stacking = x("xprop -root _NET_CLIENT_LIST_STACKING");
            // xprop prints window ids in hex and xdotool in decimal; this turns xdotool's form
            // into xprop's to find it in the text. Example: 20971523 becomes 0x1400003.
            const auto hex = [](const std::string& id) {
                char text[32];
                std::snprintf(text, sizeof text, "0x%lx", std::stoul(id));
                return std::string(text);
            };
            const std::size_t mainAt = stacking.find(hex(window));
            const std::size_t watchAt = stacking.find(hex(watch));
            ASSERT_NE(mainAt, std::string::npos) << stacking;
            ASSERT_NE(watchAt, std::string::npos) << stacking;
            EXPECT_GT(watchAt, mainAt)
                << "the watch window went under the main window: " << stacking;
            x("xdotool windowactivate --sync " + watch + " key --clearmodifiers alt+F4");
            // Waits up to 5 s for the watch window to leave the process's visible windows; one
            // still there does not fail the test here.
            for (int i = 0; i < 50; ++i) {
                if (x("xdotool search --onlyvisible --pid " + std::to_string(app.pid()))
                        .find(watch) == std::string::npos) {
                    break;
                }
                std::this_thread::sleep_for(100ms);
            }
        }

        // 退出, clicked.
        x("xdotool mousemove --sync " + std::to_string(quitX) + " " + std::to_string(quitY) +
          " click 1");
        // Twenty seconds to exit after the click; 0 means it ended normally rather than by a
        // signal, which would give 128 or more.
        const std::optional<int> status = app.waitForExit(20s);
        ASSERT_TRUE(status.has_value()) << "退出 did not end the program; see " << log;
        EXPECT_EQ(*status, 0);
    }
}

// Parameters are QT_SCALE_FACTOR values; test names may hold only letters, digits and underscores,
// hence Scale1_5 for 1.5.
INSTANTIATE_TEST_SUITE_P(Scales, WindowUnderWindowManager, ::testing::Values("1", "1.5"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "1" ? "Scale1" : "Scale1_5";
                         });

} // namespace
} // namespace pricewren
