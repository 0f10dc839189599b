/*
 * Answers a reachability question with two detached threads that share one small state. The first
 * looks the name up and tries its addresses in turn; the second sleeps until a result or the
 * deadline, then calls `done`. The caller is never blocked, and `done` must cope with running on a
 * foreign thread.
 */
#include "engine/net.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace eng {

namespace {

// `m` guards both flags. Each thread holds a shared pointer to this, because a slow lookup may
// still write its result after the answer has been given.
struct ProbeState {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    bool ok = false;
};

bool connectWithin(const addrinfo* ai, int timeoutMs) {
    int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) return false;
    bool ok = false;
    // The socket is non-blocking, so connect() returns at once and poll() alone sets how long the
    // wait lasts.
    int r = ::connect(fd, ai->ai_addr, ai->ai_addrlen);
    if (r == 0) {
        ok = true;
    } else if (errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, timeoutMs) == 1) {
            int err = 0;
            // Writable only means that the attempt has ended, a refusal included; SO_ERROR tells
            // which way it went.
            socklen_t len = sizeof err;
            ok = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
        }
    }
    ::close(fd);
    return ok;
}

}  // namespace

void tcpProbeAsync(const std::string& host, int port, int timeoutMs, std::function<void(bool)> done) {
    if (host.empty() || port <= 0 || port > 65535) {
        // Even a bad argument is answered from another thread, so `done` never runs inside the
        // caller's own call.
        std::thread([done = std::move(done)] {
            if (done) done(false);
        }).detach();
        return;
    }
    auto state = std::make_shared<ProbeState>();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    // The name lookup cannot be given a time limit, so the lookup and the
    // connect run on one thread and the answer is given by another at the
    // deadline at the latest; a lookup that overruns finishes by itself later.
    std::thread([state, host, port, deadline] {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* list = nullptr;
        bool ok = false;
        if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list) == 0) {
            for (addrinfo* ai = list; ai && !ok; ai = ai->ai_next) {
                // All addresses share one deadline: with 3000 ms and a lookup of 1200, the first
                // may take 1800 and the next gets what remains.
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                  std::chrono::steady_clock::now());
                if (left.count() <= 0) break;
                ok = connectWithin(ai, static_cast<int>(left.count()));
            }
            ::freeaddrinfo(list);
        }
        std::lock_guard<std::mutex> lock(state->m);
        state->done = true;
        state->ok = ok;
        state->cv.notify_all();
    }).detach();
    std::thread([state, deadline, done = std::move(done)] {
        bool ok = false;
        {
            std::unique_lock<std::mutex> lock(state->m);
            // The predicate is tested before sleeping, so a result that arrived before this thread
            // began to wait is not missed.
            state->cv.wait_until(lock, deadline, [&] { return state->done; });
            ok = state->done && state->ok;
        }
        // Called after the lock is released, so a slow `done` does not hold up the other thread.
        if (done) done(ok);
    }).detach();
}

}  // namespace eng
