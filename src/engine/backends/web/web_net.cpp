// The connectivity probe in a browser, and the page's table of fetches.
//
// A page cannot open a TCP connection, so the probe asks the browser for
// the probe's host and port instead: a small fetch (no body read, the
// answer's kind not looked at, redirects not followed) of its root,
// "http://HOST:PORT/", or https when the port is 443 or the page itself
// came over https (where a browser refuses plain http; port 80 then means
// the host's https port). Any answer, of any status or origin, is a
// reachable network; a network error of the browser's, or no answer within
// the probe's time-out, is none. `done` is called once, from the page's
// script between frames, as the desktop's is from a thread of its own.
#include <emscripten.h>

#include <memory>
#include <unordered_map>
#include <utility>

#include "engine/backends/web/web_fetch.h"
#include "engine/net.h"

extern "C" {
void fq_web_probe(int id, const char* host, int port, int timeoutMs);
}

namespace eng {

namespace web {

namespace {

std::unordered_map<int, FetchHandlers>& fetches() {
    static std::unordered_map<int, FetchHandlers> table;
    return table;
}

std::unordered_map<int, std::function<void(bool)>>& probes() {
    static std::unordered_map<int, std::function<void(bool)>> table;
    return table;
}

int nextId = 1;

}  // namespace

int fetchBegan(FetchHandlers handlers) {
    int id = nextId++;
    fetches().emplace(id, std::move(handlers));
    return id;
}

void fetchEnded(int id) { fetches().erase(id); }

int probesUnderWay() { return static_cast<int>(probes().size()); }

}  // namespace web

void tcpProbeAsync(const std::string& host, int port, int timeoutMs, std::function<void(bool)> done) {
    if (host.empty() || port <= 0 || port > 65535) {
        if (done) done(false);
        return;
    }
    int id = web::nextId++;
    web::probes().emplace(id, std::move(done));
    fq_web_probe(id, host.c_str(), port, timeoutMs < 1 ? 1 : timeoutMs);
}

}  // namespace eng

// The page's reports (web_library.js).
extern "C" {

EMSCRIPTEN_KEEPALIVE int fq_web_fetch_head(int id, int status, double statedLength) {
    auto& table = eng::web::fetches();
    auto it = table.find(id);
    return it != table.end() && it->second.head(status, statedLength) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int fq_web_fetch_data(int id, const char* bytes, int len) {
    auto& table = eng::web::fetches();
    auto it = table.find(id);
    return it != table.end() && it->second.data(bytes, static_cast<std::size_t>(len)) ? 1 : 0;
}

// How a fetch ended: 0 with the whole body, 1 timed out, 2 a network error
// of the browser's, 3 a redirect (not followed), 4 stopped by a report's
// answer (the handlers know why).
EMSCRIPTEN_KEEPALIVE void fq_web_fetch_end(int id, int how) {
    static const char* const kWhy[] = {"", "timed out", "cannot connect", "redirected", "stopped"};
    auto& table = eng::web::fetches();
    auto it = table.find(id);
    if (it != table.end()) it->second.end(how >= 0 && how <= 4 ? kWhy[how] : "cannot connect");
}

EMSCRIPTEN_KEEPALIVE void fq_web_probe_done(int id, int reachable) {
    auto& table = eng::web::probes();
    auto it = table.find(id);
    if (it == table.end()) return;
    auto done = std::move(it->second);
    table.erase(it);
    if (done) done(reachable != 0);
}

}  // extern "C"
