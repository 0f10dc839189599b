// The HTTP client in a browser: each request is a fetch() of the page's
// (web_library.js), and this side keeps what the desktop client keeps: the
// caps, the download's temporary file and its rename, and the outcomes,
// which come like every other piece of work, never inside get or download.
//
// What the browser lets a page do, and how the desktop's rules map onto it:
// - Time-outs: fetch has no connect phase a page can see. Its promise
//   settles when the answer's status and headers have come, so the connect
//   time-out bounds the wait for those (the ask, the connection and the
//   server's first answer), and the total time-out bounds the whole request
//   to its last byte, as natively. Either ends it with "timed out".
// - Caps: a stated length (Content-Length) above the cap ends the request as
//   soon as the headers come, and the body is counted as its pieces come, so
//   an answer stating no length is cut off at the first piece past the cap.
// - Only http and https addresses are fetched; anything else, or what the
//   browser cannot read as an absolute address, fails without a request.
// - Redirects are not followed (redirect: "manual"). The browser hides a
//   redirect's status and body from the page, so the game sees a failed
//   exchange ("redirected", no status) where the desktop sees a completed
//   one with a 3xx status: either way nothing is taken from it.
// - A network error of the browser's (no server, a refused connection, an
//   answer another origin does not share with the page) is "cannot connect".
//
// The fetches progress while the page's script runs, between frames; what
// they bring is kept here and concluded in pump(), at the end of a frame (or
// while a driver run waits for work, the page sleeping meanwhile), so that
// the outcome runs at the start of the next frame, as on the desktop.
#include "engine/http.h"

#include <emscripten.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/backends/web/web_fetch.h"
#include "engine/files.h"
#include "engine/http_shared.h"
#include "engine/runtime.h"

extern "C" {
// Starts a fetch of `url` under `id`: 0 when started, 1 when the address is
// not one, 2 when it is not http or https.
int fq_web_fetch(int id, const char* url, int headMs, int totalMs);
void fq_web_fetch_cancel(int id);
}

namespace eng {

namespace {

}  // namespace

struct Http::Impl {
    struct Transfer {
        explicit Transfer(WorkTicket t) : ticket(std::move(t)) {}
        ~Transfer() { discardFile(); }
        Transfer(const Transfer&) = delete;
        Transfer& operator=(const Transfer&) = delete;

        void discardFile() {
            if (file) std::fclose(file);
            file = nullptr;
            if (!tempPath.empty()) std::remove(tempPath.c_str());
            tempPath.clear();
        }

        WorkTicket ticket;
        Done done;
        std::size_t maxBytes = 0;
        std::size_t received = 0;
        int status = -1;
        bool tooLarge = false;
        int writeErrno = 0;
        bool ended = false;
        std::string error;  // the fetch's own, from the page
        std::string body;
        bool toFile = false;
        std::string path;
        std::string tempPath;
        std::FILE* file = nullptr;
        Accept accept;
    };

    std::unordered_map<int, std::unique_ptr<Transfer>> transfers;

    ~Impl() {
        for (auto& [id, t] : transfers) {
            if (!t->ended) fq_web_fetch_cancel(id);
            web::fetchEnded(id);
        }
    }

    // The page's reports; false asks it to stop the fetch.
    bool head(Transfer& t, int status, double statedLength) {
        t.status = status;
        if (statedLength >= 0 && statedLength > static_cast<double>(t.maxBytes)) {
            t.tooLarge = true;
            return false;
        }
        return true;
    }

    bool data(Transfer& t, const char* bytes, std::size_t len) {
        if (len > t.maxBytes - t.received) {
            t.tooLarge = true;
            return false;
        }
        t.received += len;
        if (!t.toFile) {
            t.body.append(bytes, len);
            return true;
        }
        if (std::fwrite(bytes, 1, len, t.file) != len) {
            t.writeErrno = errno ? errno : EIO;
            return false;
        }
        return true;
    }

    static HttpOutcome conclude(Transfer& t) {
        HttpOutcome o;
        o.status = t.status;
        if (t.tooLarge) {
            o.error = http::kTooLarge;
        } else if (t.writeErrno != 0) {
            o.error = http::systemError("cannot write", t.writeErrno);
        } else if (!t.error.empty()) {
            o.error = t.error;
        } else if (o.status < 0) {
            o.error = "no answer";
        }
        if (!t.toFile) {
            if (o.error.empty()) o.body = std::move(t.body);
            return o;
        }
        if (o.error.empty()) {
            bool closed = std::fclose(t.file) == 0;
            t.file = nullptr;
            if (!closed) o.error = http::systemError("cannot write", errno);
        }
        http::takeDownload(o, t.path, t.tempPath, t.accept);
        t.discardFile();
        return o;
    }

    void collect() {
        // The ended ones are taken off first: an `accept` may start another
        // request while they are concluded.
        std::vector<std::pair<int, std::unique_ptr<Transfer>>> finished;
        for (auto it = transfers.begin(); it != transfers.end();) {
            if (it->second->ended) {
                finished.emplace_back(it->first, std::move(it->second));
                it = transfers.erase(it);
            } else {
                ++it;
            }
        }
        for (auto& [id, t] : finished) {
            web::fetchEnded(id);
            http::deliver(t->ticket, std::move(t->done), conclude(*t));
        }
    }
};

Http::Http(Runtime& rt) : rt_(rt), impl_(std::make_unique<Impl>()) {}

Http::~Http() = default;

// The probe's fetches are counted too: a wait for work steps (and sleeps
// for) every fetch of the page.
int Http::active() const { return static_cast<int>(impl_->transfers.size()) + web::probesUnderWay(); }

void Http::request(const std::string& url, std::size_t maxBytes, Done done, const std::string* path,
                   Accept accept) {
    auto t = std::make_unique<Impl::Transfer>(rt_.startWork());
    t->done = std::move(done);
    t->maxBytes = maxBytes;
    t->accept = std::move(accept);
    auto fail = [&t](std::string error) { http::deliverFailure(t->ticket, std::move(t->done), std::move(error)); };
    if (path) {
        t->toFile = true;
        t->path = *path;
        std::string temp = http::downloadTemporary(*path);
        t->file = std::fopen(temp.c_str(), "wb");
        if (!t->file) return fail(http::systemError("cannot write", errno));
        t->tempPath = std::move(temp);
    }
    Impl::Transfer* raw = t.get();
    Impl* impl = impl_.get();
    int id = web::fetchBegan({
        [impl, raw](int status, double stated) { return impl->head(*raw, status, stated); },
        [impl, raw](const char* bytes, std::size_t len) { return impl->data(*raw, bytes, len); },
        [raw](std::string error) {
            raw->error = std::move(error);
            raw->ended = true;
        },
    });
    int started = fq_web_fetch(id, url.c_str(), std::max(1, timeouts_.connectMs), std::max(1, timeouts_.totalMs));
    if (started != 0) {
        web::fetchEnded(id);
        return fail(started == 1 ? "not an address" : "not an http or https address");
    }
    impl_->transfers.emplace(id, std::move(t));
}

void Http::pump(int waitMs) {
    if (active() == 0) return;
    impl_->collect();
    if (waitMs > 0 && active() > 0) {
        // The page's fetches move only while its script is not running: a
        // wait gives the browser the time (the call stack is set aside and
        // taken up again after it, by Asyncify).
        emscripten_sleep(static_cast<unsigned>(std::min(waitMs, 5)));
        impl_->collect();
    }
}

}  // namespace eng
