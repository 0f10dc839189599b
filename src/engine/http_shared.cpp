/*
 * Settles finished downloads and hands outcomes to the game. A download goes through its check,
 * then the rename over its target, both recording their result in one HttpOutcome, which then
 * moves into the closure that finishes the WorkTicket.
 */
#include "engine/http_shared.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "engine/files.h"

namespace eng {

namespace http {

std::string systemError(const char* what, int err) { return std::string(what) + ": " + std::strerror(err); }

std::string downloadTemporary(const std::string& path) {
    // For "a.png" the first call passes on "a.png.dl1", the next "a.png.dl2"; being atomic, the
    // counter gives concurrent callers different numbers.
    static std::atomic<uint64_t> next{1};
    return Files::temporaryName(path + ".dl" + std::to_string(next.fetch_add(1)));
}

void takeDownload(HttpOutcome& o, const std::string& path, std::string& tempPath,
                  const Http::Accept& accept) {
    if (downloadAccepted(o, tempPath, accept)) replaceWithDownload(o, path, tempPath);
}

bool downloadAccepted(HttpOutcome& o, const std::string& tempPath, const Http::Accept& accept) {
    // A 404, or a 200 with an error set, returns before accept runs, leaving refusal untouched.
    if (!o.error.empty() || o.status < 200 || o.status >= 300) return false;
    if (accept) o.refusal = accept(tempPath);
    return o.refusal.empty();
}

void replaceWithDownload(HttpOutcome& o, const std::string& path, std::string& tempPath) {
    if (std::rename(tempPath.c_str(), path.c_str()) == 0) {
        // Emptied so the caller finds no temporary left to remove.
        tempPath.clear();
        o.saved = true;
        Files::documentsChanged();
    } else {
        o.error = systemError("cannot save", errno);
    }
}

void deliver(WorkTicket& ticket, Http::Done done, HttpOutcome o) {
    ticket.finish([done = std::move(done), o = std::move(o)] {
        // An empty done still lets the ticket finish.
        if (done) done(o);
    });
}

void deliverFailure(WorkTicket& ticket, Http::Done done, std::string error) {
    // The status keeps its default -1, so completed() is false.
    HttpOutcome o;
    o.error = std::move(error);
    deliver(ticket, std::move(done), std::move(o));
}

}  // namespace http

void Http::get(const std::string& url, std::size_t maxBytes, Done done) {
    request(url, maxBytes, std::move(done), nullptr, nullptr);
}

void Http::download(const std::string& url, const std::string& path, std::size_t maxBytes, Done done,
                    Accept accept) {
    request(url, maxBytes, std::move(done), &path, std::move(accept));
}

}  // namespace eng
