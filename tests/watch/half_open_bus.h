#pragma once
// A session bus of the test's own that is half open: it accepts every connection, answers the
// authentication line with OK, and then says nothing more, whatever the client sends (a bus
// daemon that hangs once a client is authenticated).

#include <atomic>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pricewren::testing {

class HalfOpenBus {
public:
    explicit HalfOpenBus(const std::filesystem::path& folder)
        : path_((folder / "half-open-bus").string()) {
        std::filesystem::remove(path_);
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un where{};
        where.sun_family = AF_UNIX;
        if (path_.size() >= sizeof(where.sun_path)) {
            return; // a socket path this long cannot be bound
        }
        path_.copy(where.sun_path, sizeof(where.sun_path) - 1);
        listening_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&where), sizeof(where)) == 0 &&
                     ::listen(fd_, 8) == 0;
        if (listening_) {
            server_ = std::thread([this] { serve(); });
        }
    }
    ~HalfOpenBus() {
        stop_ = true;
        if (server_.joinable()) {
            server_.join();
        }
        for (const Client& client : clients_) {
            ::close(client.fd);
        }
        ::close(fd_);
        std::filesystem::remove(path_);
    }
    HalfOpenBus(const HalfOpenBus&) = delete;
    HalfOpenBus& operator=(const HalfOpenBus&) = delete;

    bool listening() const { return listening_; }
    std::string address() const { return "unix:path=" + path_; }
    // How many clients got their OK.
    int authenticated() const { return authenticated_.load(); }

private:
    struct Client {
        int fd;
        std::string received;
        bool answered = false;
    };

    void serve() {
        while (!stop_) {
            std::vector<pollfd> watched{{fd_, POLLIN, 0}};
            for (const Client& client : clients_) {
                watched.push_back({client.fd, POLLIN, 0});
            }
            if (::poll(watched.data(), watched.size(), 50) <= 0) {
                continue;
            }
            if ((watched[0].revents & POLLIN) != 0) {
                const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0) {
                    clients_.push_back({client, {}});
                }
            }
            for (std::size_t i = 1; i < watched.size(); ++i) {
                if ((watched[i].revents & (POLLIN | POLLHUP)) == 0) {
                    continue;
                }
                Client& client = clients_[i - 1];
                char buffer[512];
                const ssize_t n = ::recv(client.fd, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    continue; // kept open: a hung daemon does not close either
                }
                client.received.append(buffer, static_cast<std::size_t>(n));
                if (!client.answered && client.received.find("\r\n") != std::string::npos) {
                    client.answered = true;
                    const std::string ok = "OK 0123456789abcdef0123456789abcdef\r\n";
                    ::send(client.fd, ok.data(), ok.size(), MSG_NOSIGNAL);
                    ++authenticated_;
                }
            }
        }
    }

    std::string path_;
    int fd_ = -1;
    bool listening_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<int> authenticated_{0};
    std::vector<Client> clients_;
    std::thread server_;
};

} // namespace pricewren::testing
