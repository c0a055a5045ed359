#include "watch/session_bus_probe.h"

#include "support/core/utf8.h"

#include <cerrno>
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

// Opens the socket, asks for EXTERNAL authentication and waits for any answer line.
bool answers(const BusSocketAddress& address, Clock::time_point deadline) {
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    const std::size_t room = sizeof(where.sun_path) - 1;
    const std::size_t offset = address.abstract ? 1 : 0;
    if (address.path.empty() || address.path.size() + offset > room) {
        return false;
    }
    std::memcpy(where.sun_path + offset, address.path.data(), address.path.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset +
                                               address.path.size() + (address.abstract ? 0 : 1));
    Socket socket;
    if (socket.fd() < 0) {
        return false;
    }
    if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&where), length) != 0) {
        if (errno != EINPROGRESS && errno != EAGAIN) {
            return false;
        }
        if (!waitFor(socket.fd(), POLLOUT, deadline)) {
            return false;
        }
        int error = 0;
        socklen_t size = sizeof(error);
        if (::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
            return false;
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
    const std::string hello = std::string(1, '\0') + "AUTH EXTERNAL " + hexUid + "\r\n";
    std::size_t sent = 0;
    while (sent < hello.size()) {
        const ssize_t n =
            ::send(socket.fd(), hello.data() + sent, hello.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!waitFor(socket.fd(), POLLOUT, deadline)) {
                return false;
            }
        } else {
            return false;
        }
    }
    // Any answer line ("OK <guid>", or "REJECTED ..." for a bus that wants another mechanism,
    // which Qt then negotiates) shows a bus that is alive.
    std::string answer;
    char buffer[256];
    while (answer.find("\r\n") == std::string::npos && answer.size() < 4096) {
        if (!waitFor(socket.fd(), POLLIN, deadline)) {
            return false;
        }
        const ssize_t n = ::recv(socket.fd(), buffer, sizeof(buffer), 0);
        if (n > 0) {
            answer.append(buffer, static_cast<std::size_t>(n));
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            continue;
        } else {
            return false; // closed without a word
        }
    }
    return answer.rfind("OK ", 0) == 0 || answer.rfind("REJECTED", 0) == 0;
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

bool sessionBusAnswers(std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    std::string addressText;
    if (const char* set = std::getenv("DBUS_SESSION_BUS_ADDRESS"); set != nullptr && *set != '\0') {
        addressText = set;
    } else if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
               runtime != nullptr && *runtime != '\0') {
        // Where the bus library looks when the address is not set.
        addressText = std::string("unix:path=") + runtime + "/bus";
    } else {
        return false;
    }
    bool others = false;
    const std::vector<BusSocketAddress> sockets = busSocketAddresses(addressText, &others);
    for (const BusSocketAddress& socket : sockets) {
        if (answers(socket, deadline)) {
            return true;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
    }
    return sockets.empty() && others;
}

} // namespace pricewren
