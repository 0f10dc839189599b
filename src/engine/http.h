// A small HTTP client: GET of a text answer and GET into a file. Transfers
// run on the event thread, stepped without blocking once a frame (and while
// a headless host waits for work), and each outcome is delivered on the
// event thread at the start of the frame after the one it arrived in, like
// every other piece of work. What a download's file needs once its body has
// come (flushed to the disk, checked, renamed over its target) is done off
// the event thread, on the client's worker, and the outcome follows as
// every other does: a check that decodes a large picture never holds a
// frame. Every request ends: a connect time-out and a
// total time-out bound it. Redirects are not followed (a 302 is an answer),
// and only http and https addresses are fetched. An Http belongs to one
// Runtime (Runtime::http()) and is used on the event thread only.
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
    // Why the exchange failed, in a few plain words ("timed out", "too
    // large", "cannot write: ...", libcurl's words for the rest); empty when
    // it completed, whatever its status.
    std::string error;
    // get: the whole body. download: empty.
    std::string body;
    // download: the target was replaced by the complete body.
    bool saved = false;
    // download: why the check (`accept`) refused the complete body, when it
    // did; empty otherwise.
    std::string refusal;

    bool completed() const { return error.empty() && status >= 0; }
};

// Both bound every request; a value below 1 ms counts as 1 ms. A request
// takes the time-outs in force when it is made.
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

    // Requests may be made from anywhere on the event thread, outcomes
    // included; none is ever answered inside get or download. An address
    // that is not http or https, or a temporary file that cannot be made,
    // fails without any request, its outcome coming like every other.
    using Done = std::function<void(const HttpOutcome&)>;
    // A download's check of its complete body, by the temporary file's
    // path: empty to take it, else why it is refused.
    using Accept = std::function<std::string(const std::string& tempPath)>;

    // A GET whose body is kept in memory; a body above maxBytes fails the
    // request ("too large") as soon as it is seen.
    void get(const std::string& url, std::size_t maxBytes, Done done);

    // A GET into the file at `path`. The body goes to a temporary file
    // beside it, which replaces `path` only when the exchange completed with
    // a 2xx status, the body is within maxBytes and `accept` (when given)
    // takes the temporary file; otherwise the temporary file is removed and
    // `path` stays as it was, so a broken download never destroys a file an
    // earlier one left. `accept` runs when the transfer has ended, before
    // the outcome is queued, on the client's worker thread (off the event
    // thread, in a browser where there is none on it): it looks at the file
    // alone and touches nothing of the game (an AssetChecker::pictureCheck).
    // A 2xx answer it refuses comes back as a completed exchange with `saved`
    // false and its reason in `refusal`. The temporary file is
    // named like the documents folder's other temporaries, so one a killed
    // game left is cleared at the next start.
    void download(const std::string& url, const std::string& path, std::size_t maxBytes, Done done,
                  Accept accept = nullptr);

    // Transfers under way on the network. A download whose body has come
    // and whose file is being saved is still work under way
    // (Runtime::workPending), but not counted here: it needs no stepping.
    // Those still under way when the Http goes (with its Runtime) are
    // dropped: their `done` is never called and their temporary files are
    // removed; a check the worker is making is let finish first.
    int active() const;

    // Steps the transfers, waiting at most waitMs for one of them to make
    // progress. The runtime calls it at the end of each frame (waitMs 0) and
    // while a host waits for work (Runtime::waitForWork). Outcomes finished
    // here are queued, never run: they run at the start of the next frame.
    void pump(int waitMs);

private:
    struct Impl;
    void request(const std::string& url, std::size_t maxBytes, Done done, const std::string* path,
                 Accept accept);

    Runtime& rt_;
    HttpTimeouts timeouts_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace eng
