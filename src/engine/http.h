// A small HTTP client: GET of a text answer and GET into a file. Transfers
// run on the event thread, stepped without blocking once a frame (and while
// a headless host waits for work), and each outcome is delivered on the
// event thread at the start of the frame after the one it arrived in, like
// every other piece of work. Every request ends: a connect time-out and a
// total time-out bound it. Redirects are not followed (a 302 is an answer),
// and only http and https addresses are fetched.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace eng {

class Runtime;

struct HttpOutcome {
    // The HTTP status, or -1 when none came back.
    int status = -1;
    // Why the exchange failed (refused, timed out, too large, cannot write
    // ...); empty when it completed, whatever its status.
    std::string error;
    // get: the whole body. download: empty.
    std::string body;
    // download: the target was replaced by the complete body.
    bool saved = false;

    bool completed() const { return error.empty() && status >= 0; }
};

struct HttpTimeouts {
    int connectMs = 3000;
    int totalMs = 10000;
};

class Http {
public:
    explicit Http(Runtime& rt);
    ~Http();
    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;

    void setTimeouts(HttpTimeouts t) { timeouts_ = t; }
    HttpTimeouts timeouts() const { return timeouts_; }

    using Done = std::function<void(const HttpOutcome&)>;

    // A GET whose body is kept in memory; a body above maxBytes fails the
    // request ("too large") as soon as it is seen.
    void get(const std::string& url, std::size_t maxBytes, Done done);

    // A GET into the file at `path`. The body goes to a temporary file
    // beside it, which replaces `path` only when the exchange completed with
    // a 2xx status, the body is within maxBytes and `accept` (when given)
    // takes the temporary file; otherwise the temporary file is removed and
    // `path` stays as it was, so a broken download never destroys a file an
    // earlier one left.
    void download(const std::string& url, const std::string& path, std::size_t maxBytes, Done done,
                  std::function<bool(const std::string& tempPath)> accept = nullptr);

    // Transfers under way.
    int active() const;

    // Steps the transfers, waiting at most waitMs for one of them to make
    // progress. The runtime calls it each frame (waitMs 0) and while a host
    // waits for work.
    void pump(int waitMs);

private:
    struct Impl;
    Runtime& rt_;
    HttpTimeouts timeouts_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace eng
