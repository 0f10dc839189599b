// Loopback listeners for tests of the network probe: one that accepts, one
// whose accept queue is full so that a connect to it hangs, and a port where
// nothing listens. Only 127.0.0.1 is ever used.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace testsupport {

class Loopback {
public:
    // backlog 0 and `fill`: the accept queue is filled with connections that
    // are never accepted, so that the next connect hangs.
    explicit Loopback(bool fill = false) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = any();
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, fill ? 0 : 8);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        if (fill) fillQueue();
    }
    ~Loopback() {
        for (int c : clients_) ::close(c);
        if (fd_ >= 0) ::close(fd_);
    }
    Loopback(const Loopback&) = delete;
    Loopback& operator=(const Loopback&) = delete;

    int port() const { return port_; }
    // True when the queue is full: a fresh connect did not complete.
    bool hangs() const { return hangs_; }
    void close() {
        ::close(fd_);
        fd_ = -1;
    }

    // A port nothing listens on (bound once, then let go).
    static int closedPort() {
        Loopback l;
        int p = l.port();
        return p;
    }

private:
    static sockaddr_in any() {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return addr;
    }
    // Connects until one connect stays in progress for 300 ms.
    void fillQueue() {
        for (int i = 0; i < 16 && !hangs_; ++i) {
            int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            sockaddr_in addr = any();
            addr.sin_port = htons(static_cast<uint16_t>(port_));
            int r = ::connect(c, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
            clients_.push_back(c);
            if (r == 0 || errno != EINPROGRESS) continue;
            pollfd p{c, POLLOUT, 0};
            if (::poll(&p, 1, 300) == 0) hangs_ = true;
        }
    }

    int fd_ = -1;
    int port_ = 0;
    bool hangs_ = false;
    std::vector<int> clients_;
};

}  // namespace testsupport
