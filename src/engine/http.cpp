// The HTTP client on libcurl's multi interface: every transfer is an easy
// handle in one multi handle that the event thread steps. libcurl stays in
// this file; the rest of the game sees the types of http.h alone. A
// download whose body has come is handed to the client's worker thread,
// which flushes, checks and renames its file and delivers its outcome.
//
// libcurl is opened at the first request, not linked: it and the TLS stack,
// name resolvers and compressors it brings are some twenty-five libraries
// (about 6 ms of the launch and 6 MiB) that a start-up and its first frame
// never use. A game without it fails each request with the loader's reason.
#include "engine/http.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <thread>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/files.h"
#include "engine/http_shared.h"
#include "engine/runtime.h"

namespace eng {

namespace {

constexpr const char* kTimedOut = "timed out";
constexpr const char* kProtocols = "http,https";
// Loopback never goes through a proxy, whatever the environment says.
constexpr const char* kNoProxy = "127.0.0.1,localhost,::1";

// The libcurl calls the client makes, looked up in the library once it is open.
struct CurlApi {
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_free) free;
    decltype(&::curl_url) url;
    decltype(&::curl_url_set) url_set;
    decltype(&::curl_url_get) url_get;
    decltype(&::curl_url_cleanup) url_cleanup;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_multi_init) multi_init;
    decltype(&::curl_multi_add_handle) multi_add_handle;
    decltype(&::curl_multi_remove_handle) multi_remove_handle;
    decltype(&::curl_multi_perform) multi_perform;
    decltype(&::curl_multi_poll) multi_poll;
    decltype(&::curl_multi_info_read) multi_info_read;
    decltype(&::curl_multi_cleanup) multi_cleanup;
};

// Set once the library is open and started; every handle the client holds
// came from it, so whatever cleans a handle up finds it set.
const CurlApi* gCurl = nullptr;
std::string gCurlError;

template <typename F>
bool lookUp(void* lib, const char* name, F& fn) {
    // POSIX's way from dlsym's object pointer to a function pointer.
    void* sym = dlsym(lib, name);
    std::memcpy(&fn, &sym, sizeof fn);
    if (!sym) gCurlError = std::string("the HTTP library lacks ") + name;
    return sym != nullptr;
}

// Opens and starts libcurl at the first request; false (with the reason in
// gCurlError) when it cannot be had.
bool openCurl() {
    static std::once_flag once;
    std::call_once(once, [] {
        void* lib = dlopen(FQ_LIBCURL_NAME, RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* why = dlerror();
            gCurlError = std::string("cannot load the HTTP library: ") + (why ? why : FQ_LIBCURL_NAME);
            return;
        }
        static CurlApi api;
        bool found = lookUp(lib, "curl_global_init", api.global_init) && lookUp(lib, "curl_free", api.free) &&
                     lookUp(lib, "curl_url", api.url) && lookUp(lib, "curl_url_set", api.url_set) &&
                     lookUp(lib, "curl_url_get", api.url_get) && lookUp(lib, "curl_url_cleanup", api.url_cleanup) &&
                     lookUp(lib, "curl_easy_init", api.easy_init) &&
                     lookUp(lib, "curl_easy_setopt", api.easy_setopt) &&
                     lookUp(lib, "curl_easy_getinfo", api.easy_getinfo) &&
                     lookUp(lib, "curl_easy_strerror", api.easy_strerror) &&
                     lookUp(lib, "curl_easy_cleanup", api.easy_cleanup) &&
                     lookUp(lib, "curl_multi_init", api.multi_init) &&
                     lookUp(lib, "curl_multi_add_handle", api.multi_add_handle) &&
                     lookUp(lib, "curl_multi_remove_handle", api.multi_remove_handle) &&
                     lookUp(lib, "curl_multi_perform", api.multi_perform) &&
                     lookUp(lib, "curl_multi_poll", api.multi_poll) &&
                     lookUp(lib, "curl_multi_info_read", api.multi_info_read) &&
                     lookUp(lib, "curl_multi_cleanup", api.multi_cleanup);
        if (!found) return;
        if (api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            gCurlError = "the HTTP library cannot start";
            return;
        }
        // With signals off (the transfers share the event thread with the
        // game), libcurl no longer shields a write to a connection the
        // server has closed, and the TLS layer's writes would raise SIGPIPE
        // and end the game. A broken pipe is an error of that transfer
        // alone; a handler someone else set stays.
        struct sigaction current{};
        if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            ::signal(SIGPIPE, SIG_IGN);
        gCurl = &api;
    });
    return gCurl != nullptr;
}

// A parsed address, or why it cannot be fetched.
struct Address {
    CURLU* url = nullptr;
    std::string error;
};

Address parseAddress(const std::string& text) {
    Address a;
    a.url = gCurl->url();
    if (!a.url) {
        a.error = "out of memory";
        return a;
    }
    char* scheme = nullptr;
    if (gCurl->url_set(a.url, CURLUPART_URL, text.c_str(), 0) != CURLUE_OK ||
        gCurl->url_get(a.url, CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) {
        a.error = "not an address";
    } else if (std::strcmp(scheme, "http") != 0 && std::strcmp(scheme, "https") != 0) {
        // The parser gives the scheme in lower case.
        a.error = "not an http or https address";
    }
    gCurl->free(scheme);
    if (!a.error.empty()) {
        gCurl->url_cleanup(a.url);
        a.url = nullptr;
    }
    return a;
}

}  // namespace

struct Http::Impl {
    struct Transfer {
        explicit Transfer(WorkTicket t) : ticket(std::move(t)) {}
        ~Transfer() {
            if (easy) gCurl->easy_cleanup(easy);
            if (url) gCurl->url_cleanup(url);
            discardFile();
        }
        Transfer(const Transfer&) = delete;
        Transfer& operator=(const Transfer&) = delete;

        void discardFile() {
            if (fd >= 0) ::close(fd);
            fd = -1;
            if (!tempPath.empty()) ::unlink(tempPath.c_str());
            tempPath.clear();
        }

        WorkTicket ticket;
        Done done;
        CURL* easy = nullptr;
        CURLU* url = nullptr;
        std::size_t maxBytes = 0;
        std::size_t received = 0;
        bool tooLarge = false;
        std::string body;
        // A download: the target, its temporary file and the check.
        bool toFile = false;
        std::string path;
        std::string tempPath;
        int fd = -1;
        int writeErrno = 0;
        Accept accept;
        char errorText[CURL_ERROR_SIZE] = {};
    };

    // A download whose body has all come with a 2xx status, on its way to
    // the worker with its open file.
    struct Landing {
        explicit Landing(WorkTicket t) : ticket(std::move(t)) {}
        ~Landing() {
            if (fd >= 0) ::close(fd);
            if (!tempPath.empty()) ::unlink(tempPath.c_str());
        }
        Landing(const Landing&) = delete;
        Landing& operator=(const Landing&) = delete;

        WorkTicket ticket;
        Done done;
        HttpOutcome outcome;
        int fd = -1;
        std::string path;
        std::string tempPath;
        Accept accept;
    };

    // The thread that lands downloads, one after another, started with the
    // first. Its work is work under way of the runtime (the landing's
    // ticket), so a headless frame waits for it as for a transfer. When the
    // client goes, landings not begun are dropped, and one under way is let
    // finish its check and then dropped.
    class Worker {
    public:
        ~Worker() {
            {
                std::lock_guard<std::mutex> lock(m_);
                stopping_ = true;
            }
            wake_.notify_all();
            if (thread_.joinable()) thread_.join();
        }
        void add(std::unique_ptr<Landing> l) {
            {
                std::lock_guard<std::mutex> lock(m_);
                queue_.push_back(std::move(l));
            }
            if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
            wake_.notify_one();
        }

    private:
        void run() {
            for (;;) {
                std::unique_ptr<Landing> l;
                {
                    std::unique_lock<std::mutex> lock(m_);
                    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                    if (stopping_) return;
                    l = std::move(queue_.front());
                    queue_.pop_front();
                }
                land(*l);
            }
        }
        void land(Landing& l) {
            HttpOutcome& o = l.outcome;
            bool synced = ::fsync(l.fd) == 0;
            int err = errno;
            bool closed = ::close(l.fd) == 0;
            if (!closed && synced) err = errno;
            l.fd = -1;
            if (!synced || !closed) o.error = http::systemError("cannot write", err);
            bool take = http::downloadAccepted(o, l.tempPath, l.accept);
            std::lock_guard<std::mutex> lock(m_);
            if (stopping_) return;
            if (take) http::replaceWithDownload(o, l.path, l.tempPath);
            // The game may look at the folder as soon as it hears: a refused
            // download's temporary file is gone by then.
            if (!l.tempPath.empty()) ::unlink(l.tempPath.c_str());
            l.tempPath.clear();
            http::deliver(l.ticket, std::move(l.done), std::move(o));
        }

        std::mutex m_;
        std::condition_variable wake_;
        std::deque<std::unique_ptr<Landing>> queue_;
        bool stopping_ = false;
        std::thread thread_;
    };

    CURLM* multi = nullptr;
    std::unordered_map<CURL*, std::unique_ptr<Transfer>> transfers;
    Worker worker;

    ~Impl() {
        // Handles leave the multi handle before they are cleaned up; dropping
        // the transfers ends their work with no outcome and removes their
        // temporary files.
        for (auto& [easy, t] : transfers)
            if (multi) gCurl->multi_remove_handle(multi, easy);
        transfers.clear();
        if (multi) gCurl->multi_cleanup(multi);
    }

    static size_t onData(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        size_t len = size * count;
        if (len > t->maxBytes - t->received) {
            // Returning less than was given aborts the transfer.
            t->tooLarge = true;
            return 0;
        }
        t->received += len;
        if (!t->toFile) {
            t->body.append(data, len);
            return len;
        }
        size_t left = len;
        while (left > 0) {
            ssize_t n = ::write(t->fd, data, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                t->writeErrno = n < 0 ? errno : EIO;
                return 0;
            }
            data += n;
            left -= static_cast<size_t>(n);
        }
        return len;
    }

    // Sets a transfer up and hands it to the multi handle; an error text
    // when it cannot start.
    std::string start(Transfer& t, HttpTimeouts timeouts) {
        if (!multi) multi = gCurl->multi_init();
        if (!multi) return "out of memory";
        t.easy = gCurl->easy_init();
        if (!t.easy) return "out of memory";
        CURL* e = t.easy;
        gCurl->easy_setopt(e, CURLOPT_CURLU, t.url);
        gCurl->easy_setopt(e, CURLOPT_PRIVATE, &t);
        gCurl->easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText);
        gCurl->easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::onData);
        gCurl->easy_setopt(e, CURLOPT_WRITEDATA, &t);
        gCurl->easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        gCurl->easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(1, timeouts.connectMs)));
        gCurl->easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max(1, timeouts.totalMs)));
        gCurl->easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        gCurl->easy_setopt(e, CURLOPT_PROTOCOLS_STR, kProtocols);
        gCurl->easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, kProtocols);
        gCurl->easy_setopt(e, CURLOPT_NOPROXY, kNoProxy);
        // A stated length above the cap ends the transfer before any of the
        // body comes; the write callback counts what does come, for answers
        // that state no length. 0 would mean no limit to libcurl.
        if (t.maxBytes > 0 && t.maxBytes < static_cast<std::size_t>(std::numeric_limits<curl_off_t>::max()))
            gCurl->easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.maxBytes));
        if (gCurl->multi_add_handle(multi, e) != CURLM_OK) return "cannot start the transfer";
        return {};
    }

    // The outcome of a transfer libcurl has finished with, as the exchange
    // left it.
    static HttpOutcome exchangeOutcome(Transfer& t, CURLcode result) {
        HttpOutcome o;
        long code = 0;
        gCurl->easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &code);
        o.status = code > 0 ? static_cast<int>(code) : -1;
        if (t.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
            o.error = http::kTooLarge;
        } else if (t.writeErrno != 0) {
            o.error = http::systemError("cannot write", t.writeErrno);
        } else if (result == CURLE_OPERATION_TIMEDOUT) {
            o.error = kTimedOut;
        } else if (result != CURLE_OK) {
            o.error = gCurl->easy_strerror(result);
        } else if (o.status < 0) {
            o.error = "no answer";
        }
        return o;
    }

    // A finished transfer's outcome goes out, or, for a download that may be
    // taken, its file goes to the worker with it.
    void conclude(std::unique_ptr<Transfer> t, CURLcode result) {
        HttpOutcome o = exchangeOutcome(*t, result);
        if (t->toFile && o.error.empty() && o.status >= 200 && o.status < 300) {
            auto l = std::make_unique<Landing>(std::move(t->ticket));
            l->done = std::move(t->done);
            l->outcome = std::move(o);
            l->fd = std::exchange(t->fd, -1);
            l->path = t->path;
            l->tempPath = std::exchange(t->tempPath, {});
            l->accept = std::move(t->accept);
            worker.add(std::move(l));
            return;
        }
        if (!t->toFile && o.error.empty()) o.body = std::move(t->body);
        t->discardFile();
        http::deliver(t->ticket, std::move(t->done), std::move(o));
    }

    void collect() {
        // The finished ones are taken off first, then concluded.
        std::vector<std::pair<std::unique_ptr<Transfer>, CURLcode>> finished;
        int left = 0;
        while (CURLMsg* msg = gCurl->multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            auto it = transfers.find(msg->easy_handle);
            if (it == transfers.end()) continue;
            gCurl->multi_remove_handle(multi, msg->easy_handle);
            finished.emplace_back(std::move(it->second), msg->data.result);
            transfers.erase(it);
        }
        for (auto& [t, result] : finished) conclude(std::move(t), result);
    }
};

Http::Http(Runtime& rt) : rt_(rt), impl_(std::make_unique<Impl>()) {}

Http::~Http() = default;

int Http::active() const { return static_cast<int>(impl_->transfers.size()); }

void Http::request(const std::string& url, std::size_t maxBytes, Done done, const std::string* path,
                   Accept accept) {
    auto t = std::make_unique<Impl::Transfer>(rt_.startWork());
    t->done = std::move(done);
    t->maxBytes = maxBytes;
    t->accept = std::move(accept);
    // Whatever fails here still comes back as an outcome at the next frame,
    // like any other.
    auto fail = [&t](std::string error) { http::deliverFailure(t->ticket, std::move(t->done), std::move(error)); };
    if (!openCurl()) return fail(gCurlError);
    Address address = parseAddress(url);
    if (!address.error.empty()) return fail(std::move(address.error));
    t->url = address.url;
    if (path) {
        t->toFile = true;
        t->path = *path;
        std::string temp = http::downloadTemporary(*path);
        t->fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (t->fd < 0) return fail(http::systemError("cannot write", errno));
        t->tempPath = std::move(temp);
    }
    std::string error = impl_->start(*t, timeouts_);
    if (!error.empty()) return fail(std::move(error));
    CURL* easy = t->easy;
    impl_->transfers.emplace(easy, std::move(t));
}

void Http::pump(int waitMs) {
    if (impl_->transfers.empty()) return;
    int running = 0;
    gCurl->multi_perform(impl_->multi, &running);
    impl_->collect();
    if (waitMs > 0 && !impl_->transfers.empty()) {
        gCurl->multi_poll(impl_->multi, nullptr, 0, waitMs, nullptr);
        gCurl->multi_perform(impl_->multi, &running);
        impl_->collect();
    }
}

}  // namespace eng
