// The HTTP client in a browser, for now without a network: every request
// fails with "cannot connect", its outcome coming at the start of the next
// frame like any other, as the desktop client's does when no server answers.
// The browser's fetch takes this place later.
#include "engine/http.h"

#include <utility>

#include "engine/runtime.h"

namespace eng {

struct Http::Impl {};

Http::Http(Runtime& rt) : rt_(rt), impl_(std::make_unique<Impl>()) {}

Http::~Http() = default;

int Http::active() const { return 0; }

void Http::get(const std::string& url, std::size_t maxBytes, Done done) {
    request(url, maxBytes, std::move(done), nullptr, nullptr);
}

void Http::download(const std::string& url, const std::string& path, std::size_t maxBytes, Done done,
                    std::function<bool(const std::string&)> accept) {
    request(url, maxBytes, std::move(done), &path, std::move(accept));
}

void Http::request(const std::string&, std::size_t, Done done, const std::string*,
                   std::function<bool(const std::string&)>) {
    WorkTicket ticket = rt_.startWork();
    HttpOutcome o;
    o.error = "cannot connect";
    ticket.finish([done = std::move(done), o = std::move(o)] {
        if (done) done(o);
    });
}

void Http::pump(int) {}

}  // namespace eng
