#include "watch/session_bus_probe.h"

#include "support/core/utf8.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace pricewren {

namespace {

std::string unescape(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '%' && i + 2 < value.size()) {
            const int high = hexDigitValue(value[i + 1]);
            const int low = hexDigitValue(value[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += value[i];
    }
    return out;
}

class Socket {
public:
    Socket() : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {}
    ~Socket() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

using Clock = std::chrono::steady_clock;

// Waits for `events` on the socket until the deadline; false when it did not come.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return false;
        }
        pollfd p{fd, events, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready > 0) {
            return (p.revents & events) != 0;
        }
        if (ready < 0 && errno != EINTR) {
            return false;
        }
    }
}

// The bus's own Hello call, as every client sends it first once authenticated: a method call
// with no body to org.freedesktop.DBus, little-endian, serial 1.
std::string helloMessage() {
    std::string m = {'l', 1, 0, 1};
    const auto put32 = [&m](std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) {
            m += static_cast<char>((value >> shift) & 0xFF);
        }
    };
    const auto align = [&m](std::size_t to) {
        while (m.size() % to != 0) {
            m += '\0';
        }
    };
    put32(0); // body length
    put32(1); // serial
    const std::size_t arrayLength = m.size();
    put32(0); // header fields' length, set below
    const std::size_t fieldsStart = m.size();
    const auto field = [&](char code, char type, std::string_view value) {
        align(8);
        m += code;
        m += '\1';
        m += type;
        m += '\0';
        put32(static_cast<std::uint32_t>(value.size()));
        m.append(value);
        m += '\0';
    };
    field(1, 'o', "/org/freedesktop/DBus");
    field(2, 's', "org.freedesktop.DBus");
    field(3, 's', "Hello");
    field(6, 's', "org.freedesktop.DBus");
    const auto fields = static_cast<std::uint32_t>(m.size() - fieldsStart);
    for (int i = 0; i < 4; ++i) {
        m[arrayLength + static_cast<std::size_t>(i)] =
            static_cast<char>((fields >> (8 * i)) & 0xFF);
    }
    align(8);
    return m;
}

bool sendAll(int fd, std::string_view bytes, Clock::time_point deadline) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!waitFor(fd, POLLOUT, deadline)) {
                return false;
            }
        } else {
            return false;
        }
    }
    return true;
}

// Reads until `enough` says the bytes so far suffice; false at the deadline, on a close or past
// 4096 bytes.
template <typename Enough>
bool readUntil(int fd, std::string& received, Enough enough, Clock::time_point deadline) {
    char buffer[256];
    while (!enough(received)) {
        if (received.size() >= 4096 || !waitFor(fd, POLLIN, deadline)) {
            return false;
        }
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n > 0) {
            received.append(buffer, static_cast<std::size_t>(n));
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            continue;
        } else {
            return false; // closed without a word
        }
    }
    return true;
}

// Opens the socket, authenticates with EXTERNAL and says Hello, as a client of the bus does;
// the bus is alive when it answers the Hello. A bus that authenticates and then says nothing
// would hold a real client's connection (libdbus waits for the Hello's answer) far past any
// bound, so an answer to the authentication alone is not enough.
// What one socket of the bus did: answered the Hello; was not there to connect to (or said
// something no bus says); or took the connection and then fell silent within the deadline.
enum class BusAnswer { Answered, NoListener, Silent };

BusAnswer answers(const BusSocketAddress& address, Clock::time_point deadline) {
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    const std::size_t room = sizeof(where.sun_path) - 1;
    const std::size_t offset = address.abstract ? 1 : 0;
    if (address.path.empty() || address.path.size() + offset > room) {
        return BusAnswer::NoListener;
    }
    std::memcpy(where.sun_path + offset, address.path.data(), address.path.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset +
                                               address.path.size() + (address.abstract ? 0 : 1));
    Socket socket;
    if (socket.fd() < 0) {
        return BusAnswer::NoListener;
    }
    if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&where), length) != 0) {
        if (errno != EINPROGRESS && errno != EAGAIN) {
            return BusAnswer::NoListener;
        }
        if (!waitFor(socket.fd(), POLLOUT, deadline)) {
            return BusAnswer::NoListener;
        }
        int error = 0;
        socklen_t size = sizeof(error);
        if (::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
            return BusAnswer::NoListener;
        }
    }
    // The user id in decimal, written as hex digits, as the EXTERNAL mechanism asks.
    std::string uid = std::to_string(::getuid());
    std::string hexUid;
    for (const char c : uid) {
        static constexpr char digits[] = "0123456789abcdef";
        hexUid += digits[(static_cast<unsigned char>(c) >> 4) & 0xF];
        hexUid += digits[static_cast<unsigned char>(c) & 0xF];
    }
    const std::string auth = std::string(1, '\0') + "AUTH EXTERNAL " + hexUid + "\r\n";
    if (!sendAll(socket.fd(), auth, deadline)) {
        return BusAnswer::Silent;
    }
    std::string answer;
    const auto line = [](const std::string& got) { return got.find("\r\n") != std::string::npos; };
    if (!readUntil(socket.fd(), answer, line, deadline)) {
        return BusAnswer::Silent;
    }
    // "REJECTED ..." is a bus that wants another mechanism, which Qt then negotiates: alive, as
    // far as this probe can tell.
    if (answer.rfind("REJECTED", 0) == 0) {
        return BusAnswer::Answered;
    }
    if (answer.rfind("OK ", 0) != 0) {
        return BusAnswer::NoListener;
    }
    if (!sendAll(socket.fd(), "BEGIN\r\n" + helloMessage(), deadline)) {
        return BusAnswer::Silent;
    }
    // The first message back is the Hello's return (or an error, which is an answer too).
    std::string reply = answer.substr(answer.find("\r\n") + 2);
    const auto header = [](const std::string& got) { return got.size() >= 2; };
    if (!readUntil(socket.fd(), reply, header, deadline)) {
        return BusAnswer::Silent;
    }
    const char type = reply[1];
    return type == 2 || type == 3 ? BusAnswer::Answered : BusAnswer::Silent;
}

} // namespace

std::vector<BusSocketAddress> busSocketAddresses(std::string_view addressText,
                                                 bool* otherTransports) {
    std::vector<BusSocketAddress> found;
    bool others = false;
    while (!addressText.empty()) {
        const std::size_t end = addressText.find(';');
        std::string_view one = addressText.substr(0, end);
        addressText =
            end == std::string_view::npos ? std::string_view() : addressText.substr(end + 1);
        const std::size_t colon = one.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        if (one.substr(0, colon) != "unix") {
            others = others || !one.empty();
            continue;
        }
        std::string_view keys = one.substr(colon + 1);
        while (!keys.empty()) {
            const std::size_t comma = keys.find(',');
            const std::string_view pair = keys.substr(0, comma);
            keys = comma == std::string_view::npos ? std::string_view() : keys.substr(comma + 1);
            const std::size_t equals = pair.find('=');
            if (equals == std::string_view::npos) {
                continue;
            }
            const std::string_view key = pair.substr(0, equals);
            if (key == "path" || key == "abstract") {
                found.push_back({unescape(pair.substr(equals + 1)), key == "abstract"});
            } else if (key == "tmpdir" || key == "dir" || key == "runtime") {
                others = true; // listening addresses; a client does not meet them
            }
        }
    }
    if (otherTransports != nullptr) {
        *otherTransports = others;
    }
    return found;
}

namespace {

// The session bus's address as libdbus finds it: the environment's, or the socket in the
// runtime folder; empty when there is neither.
std::string sessionBusAddressText() {
    if (const char* set = std::getenv("DBUS_SESSION_BUS_ADDRESS"); set != nullptr && *set != '\0') {
        return set;
    }
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime != nullptr && *runtime != '\0') {
        // Where the bus library looks when the address is not set.
        return std::string("unix:path=") + runtime + "/bus";
    }
    return {};
}

struct BusLook {
    bool answered = false;
    bool silent = false; // some socket took the connection and then said nothing in time
    bool others = false; // transports this probe does not speak
    bool sockets = false;
};

BusLook lookAtSessionBus(std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    BusLook look;
    const std::string addressText = sessionBusAddressText();
    if (addressText.empty()) {
        return look;
    }
    const std::vector<BusSocketAddress> sockets = busSocketAddresses(addressText, &look.others);
    look.sockets = !sockets.empty();
    for (const BusSocketAddress& socket : sockets) {
        const BusAnswer answer = answers(socket, deadline);
        if (answer == BusAnswer::Answered) {
            look.answered = true;
            return look;
        }
        look.silent = look.silent || answer == BusAnswer::Silent;
        if (Clock::now() >= deadline) {
            look.silent = true; // the rest were not reached: no answer in time
            return look;
        }
    }
    return look;
}

} // namespace

bool sessionBusAnswers(std::chrono::milliseconds timeout) {
    const BusLook look = lookAtSessionBus(timeout);
    return look.answered || (!look.sockets && look.others);
}

bool setAsideSilentSessionBus(std::chrono::milliseconds timeout) {
    const BusLook look = lookAtSessionBus(timeout);
    if (look.answered || !look.silent) {
        return false;
    }
    // An address of a transport no bus library speaks: every connection fails at once.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    return true;
}

} // namespace pricewren
