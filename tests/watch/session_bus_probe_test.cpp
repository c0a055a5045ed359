// The bounded look at the session bus: the addresses it reads, a bus that answers, and buses
// that would otherwise hold a connection forever (a socket that accepts and never answers, a
// socket nobody listens on, a bus that authenticates and then falls silent).

#include "tests/platform/test_app.h"
#include "tests/watch/half_open_bus.h"
#include "tests/watch/session_bus.h"
#include "watch/desktop_notifier.h"
#include "watch/session_bus_probe.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace pricewren {
namespace {

TEST(SessionBusProbe, ReadsTheUnixSocketsOfAnAddress) {
    struct Case {
        const char* text;
        std::vector<BusSocketAddress> sockets;
        bool others;
    };
    const std::vector<Case> cases = {
        {"unix:path=/run/user/1000/bus", {{"/run/user/1000/bus", false}}, false},
        {"unix:abstract=/tmp/dbus-Xy12,guid=0123abcd", {{"/tmp/dbus-Xy12", true}}, false},
        {"tcp:host=localhost,port=1;unix:path=/tmp/a%20b", {{"/tmp/a b", false}}, true},
        {"unix:path=/tmp/a%2", {{"/tmp/a%2", false}}, false}, // a broken escape stays as written
        {"unix:tmpdir=/tmp", {}, true},
        {"nonsense", {}, false},
        {"", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        bool others = false;
        const std::vector<BusSocketAddress> got = busSocketAddresses(c.text, &others);
        ASSERT_EQ(got.size(), c.sockets.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].path, c.sockets[i].path);
            EXPECT_EQ(got[i].abstract, c.sockets[i].abstract);
        }
        EXPECT_EQ(others, c.others);
    }
}

// A socket that accepts connections (the kernel's backlog does) and never says a word.
class SilentBus {
public:
    SilentBus() {
        path_ = (std::filesystem::temp_directory_path() /
                 ("pricewren-silent-bus-" + std::to_string(::getpid())))
                    .string();
        std::filesystem::remove(path_);
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un where{};
        where.sun_family = AF_UNIX;
        path_.copy(where.sun_path, sizeof(where.sun_path) - 1);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&where), sizeof(where)) == 0) {
            listening_ = ::listen(fd_, 8) == 0;
        }
    }
    ~SilentBus() {
        ::close(fd_);
        std::filesystem::remove(path_);
    }
    bool listening() const { return listening_; }
    std::string address() const { return "unix:path=" + path_; }

private:
    std::string path_;
    int fd_ = -1;
    bool listening_ = false;
};

class EnvironmentVariable {
public:
    EnvironmentVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvironmentVariable() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(SessionBusProbe, ABusThatAnswersIsThere) {
    ASSERT_TRUE(testing::SessionBus::shared().running());
    EXPECT_TRUE(sessionBusAnswers(std::chrono::milliseconds(5000)));
}

TEST(SessionBusProbe, SilentOrMissingBusesAreAbsentWithinTheBound) {
    SilentBus silent;
    ASSERT_TRUE(silent.listening());
    const std::vector<std::string> addresses = {
        silent.address(),
        "unix:path=/nonexistent/pricewren/bus",
        "unix:abstract=pricewren-nobody-listens-here",
        // The silent one first: the probe's bound covers every address together.
        silent.address() + ";unix:path=/nonexistent/pricewren/bus",
    };
    for (const std::string& address : addresses) {
        SCOPED_TRACE(address);
        EnvironmentVariable bus("DBUS_SESSION_BUS_ADDRESS", address);
        EXPECT_FALSE(sessionBusAnswers(std::chrono::milliseconds(300)));
    }
}

// A bus that authenticates and then says nothing is no bus: a client's Hello would wait on it
// far past any bound.
TEST(SessionBusProbe, ABusThatAuthenticatesAndFallsSilentIsAbsent) {
    test::UsesApp app;
    // A short folder: a socket's path has little room.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("pw-bus-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    testing::HalfOpenBus halfOpen(folder);
    ASSERT_TRUE(halfOpen.listening());
    EnvironmentVariable bus("DBUS_SESSION_BUS_ADDRESS", halfOpen.address());
    EXPECT_FALSE(sessionBusAnswers(std::chrono::milliseconds(500)));
    EXPECT_EQ(halfOpen.authenticated(), 1); // it did answer the authentication
    DesktopNotifier notifier(nullptr, std::chrono::milliseconds(1000));
    EXPECT_FALSE(notifier.notify(QStringLiteral("降价提醒"), QStringLiteral("x"), false));
    std::filesystem::remove_all(folder);
}

TEST(SessionBusProbe, TheNotifierGivesUpOnASilentBus) {
    test::UsesApp app;
    SilentBus silent;
    ASSERT_TRUE(silent.listening());
    EnvironmentVariable bus("DBUS_SESSION_BUS_ADDRESS", silent.address());
    DesktopNotifier notifier(nullptr, std::chrono::milliseconds(1000));
    EXPECT_FALSE(notifier.notify(QStringLiteral("降价提醒"), QStringLiteral("x"), false));
    // Once found silent, the bus is not tried again by the same notifier.
    EXPECT_FALSE(notifier.notify(QStringLiteral("降价提醒"), QStringLiteral("y"), false));
}

} // namespace
} // namespace pricewren
