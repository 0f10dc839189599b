// The HTTP client against a real server on 127.0.0.1: statuses and bodies,
// failures of the transport, time-outs, size caps, addresses it refuses,
// downloads that replace a file only when whole, when outcomes arrive, and a
// runtime that goes with transfers under way.
#include "engine/http.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/files.h"
#include "engine/runtime.h"
#include "support/http_server.h"
#include "support/loopback.h"

using namespace eng;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

const std::string kBig(1001, 'b');

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The answers the tests ask for. Those that keep a connection open wait
// through hold(), which gives up when the server goes.
void addHandlers(testsupport::HttpServer& self, httplib::Server& s) {
    using Req = httplib::Request;
    using Res = httplib::Response;
    s.Get("/ok", [](const Req&, Res& res) { res.set_content("hello", "text/plain"); });
    s.Get("/empty", [](const Req&, Res& res) { res.set_content("", "text/plain"); });
    s.Get("/missing", [](const Req&, Res& res) {
        res.status = 404;
        res.set_content("no such thing", "text/plain");
    });
    s.Get("/broken", [](const Req&, Res& res) {
        res.status = 500;
        res.set_content("broken", "text/plain");
    });
    s.Get("/busy", [](const Req&, Res& res) {
        res.status = 503;
        res.set_content("busy", "text/plain");
    });
    s.Get("/moved", [](const Req&, Res& res) {
        res.status = 302;
        res.set_header("Location", "/ok");
        res.set_content("see /ok", "text/plain");
    });
    // 1001 bytes with their length stated.
    s.Get("/big", [](const Req&, Res& res) { res.set_content(kBig, "application/octet-stream"); });
    // The same 1001 bytes with no length: chunks of 100 and one.
    s.Get("/big-chunked", [](const Req&, Res& res) {
        res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
            if (offset >= kBig.size()) {
                sink.done();
                return true;
            }
            return sink.write(kBig.data() + offset, std::min<size_t>(100, kBig.size() - offset));
        });
    });
    // A gigabyte stated, nothing sent.
    s.Get("/huge-stated", [&self](const Req&, Res& res) {
        res.set_content_provider(size_t{1} << 30, "application/octet-stream",
                                 [&self](size_t, size_t, httplib::DataSink&) {
                                     while (self.hold(20)) {
                                     }
                                     return false;
                                 });
    });
    // A byte every 20 ms, for ever.
    s.Get("/endless", [&self](const Req&, Res& res) {
        res.set_chunked_content_provider("text/plain", [&self](size_t, httplib::DataSink& sink) {
            return self.hold(20) && sink.write("x", 1);
        });
    });
}

// A server with the handlers above.
struct Server : testsupport::HttpServer {
    Server() : HttpServer([this](httplib::Server& s) { addHandlers(*this, s); }) {}
};

// What a request's `done` saw: how often it ran, the outcome, and the frame.
struct Seen {
    int calls = 0;
    HttpOutcome outcome;
    uint64_t frame = 0;
};

Http::Done record(Runtime& rt, Seen& seen) {
    return [&rt, &seen](const HttpOutcome& o) {
        ++seen.calls;
        seen.outcome = o;
        seen.frame = rt.frameCount();
    };
}

// Waits for the work under way, then runs one frame: as a headless host does.
void settle(Runtime& rt, double maxMs = 5000) {
    ASSERT_TRUE(rt.waitForWork(maxMs)) << "a request did not end in " << maxMs << " ms";
    rt.frame(rt.now() + Runtime::kFrameMs);
}

HttpOutcome fetch(Runtime& rt, const std::string& url, size_t cap = 1 << 20) {
    Seen seen;
    rt.http().get(url, cap, record(rt, seen));
    settle(rt);
    EXPECT_EQ(seen.calls, 1) << url;
    return seen.outcome;
}

// A folder of this test's own, removed at its end.
struct TempFolder {
    fs::path dir;
    TempFolder() {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() / ("fq-http-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// An earlier download's bytes, with the awkward ones among them.
const std::string kEarlier = std::string("earlier\0picture\xff\xfe\n", 19);

// Whether libcurl is in this process (the client opens it at its first
// request; the program does not link it).
bool curlLoaded() {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find("/libcurl") != std::string::npos) return true;
    return false;
}

// First in this file: a run of the whole program has made no request before.
TEST(HttpLibrary, IsLoadedByTheFirstRequestAndNotBefore) {
    Server server;
    Runtime rt{1};
    EXPECT_FALSE(curlLoaded()) << "a program with the HTTP client starts without libcurl";
    Seen seen;
    rt.http().get(server.url("/ok"), 1000, record(rt, seen));
    EXPECT_TRUE(curlLoaded());
    settle(rt);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.outcome.status, 200);
    EXPECT_EQ(seen.outcome.body, "hello");
}

TEST(HttpGet, AnswersComeBackWithTheirStatusAndBodyAndAreNotFollowed) {
    Server server;
    Runtime rt{1};
    struct Case {
        std::string target;
        int status;
        std::string body;
    };
    const Case cases[] = {
        {"/ok", 200, "hello"},
        {"/ok?lang=en&who=a%20b", 200, "hello"},
        {"/empty", 200, ""},
        {"/missing", 404, "no such thing"},
        {"/broken", 500, "broken"},
        {"/busy", 503, "busy"},
        {"/moved", 302, "see /ok"},
    };
    // All at once: the transfers run side by side.
    std::vector<Seen> seen(std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) rt.http().get(server.url(cases[i].target), 1000, record(rt, seen[i]));
    EXPECT_EQ(rt.http().active(), static_cast<int>(std::size(cases)));
    settle(rt);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].target);
        EXPECT_EQ(seen[i].calls, 1);
        EXPECT_EQ(seen[i].outcome.status, cases[i].status);
        EXPECT_EQ(seen[i].outcome.error, "");
        EXPECT_TRUE(seen[i].outcome.completed());
        EXPECT_EQ(seen[i].outcome.body, cases[i].body);
        EXPECT_FALSE(seen[i].outcome.saved);
    }
    // Each asked once, as sent; the 302 brought no second request for /ok.
    using Asked = std::vector<std::pair<std::string, std::string>>;
    Asked asked;
    for (const auto& r : server.requests()) {
        EXPECT_EQ(r.method, "GET");
        asked.emplace_back(r.path, r.query);
    }
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (Asked{{"/broken", ""},
                            {"/busy", ""},
                            {"/empty", ""},
                            {"/missing", ""},
                            {"/moved", ""},
                            {"/ok", ""},
                            {"/ok", "lang=en&who=a%20b"}}));
    EXPECT_EQ(rt.http().active(), 0);
}

// Nothing listening, a connect that hangs, a server that takes the request
// and says nothing, and a body that never ends: each ends with an error, by
// its own time-out when it would otherwise go on.
TEST(HttpGet, TransportFailuresAndTimeOutsEndTheRequest) {
    Server server;
    testsupport::Loopback silent;
    testsupport::Loopback full(/*fill=*/true);
    struct Case {
        const char* what;
        std::string url;
        HttpTimeouts timeouts;
        int status;
        const char* error;  // nullptr: any
        double atLeastMs;
    };
    const int refused = testsupport::Loopback::closedPort();
    std::vector<Case> cases = {
        {"nothing listens", "http://127.0.0.1:" + std::to_string(refused) + "/ok", {3000, 5000}, -1, nullptr, 0},
        {"silent after connect", "http://127.0.0.1:" + std::to_string(silent.port()) + "/ok", {3000, 300}, -1,
         "timed out", 250},
        {"endless body", server.url("/endless"), {3000, 300}, 200, "timed out", 250},
    };
    if (full.hangs())
        cases.push_back({"connect hangs", "http://127.0.0.1:" + std::to_string(full.port()) + "/ok", {200, 5000}, -1,
                         "timed out", 150});
    else
        ADD_FAILURE() << "the loopback queue could not be filled; the connect time-out goes untested";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Runtime rt{1};
        rt.http().setTimeouts(c.timeouts);
        Seen seen;
        auto start = Clock::now();
        rt.http().get(c.url, 1000, record(rt, seen));
        ASSERT_TRUE(rt.waitForWork(4000));
        double took = msSince(start);
        EXPECT_GE(took, c.atLeastMs);
        EXPECT_LT(took, 2500);
        rt.frame(Runtime::kFrameMs);
        ASSERT_EQ(seen.calls, 1);
        EXPECT_EQ(seen.outcome.status, c.status);
        EXPECT_FALSE(seen.outcome.error.empty());
        if (c.error) {
            EXPECT_EQ(seen.outcome.error, c.error);
        }
        EXPECT_FALSE(seen.outcome.completed());
        EXPECT_EQ(seen.outcome.body, "") << "a failed request brings no body";
    }
}

// The cap holds for a stated length (before any byte comes: the stated
// gigabyte is never sent, and the request still ends long before its
// time-out) and for a body with no length, counted as it comes.
TEST(HttpGet, ABodyAboveTheCapIsTooLarge) {
    Server server;
    Runtime rt{1};
    rt.http().setTimeouts({3000, 5000});
    struct Case {
        std::string target;
        size_t cap;
        bool fits;
    };
    const Case cases[] = {
        {"/big", 1001, true},          {"/big", 1000, false},        {"/big-chunked", 1001, true},
        {"/big-chunked", 1000, false}, {"/big-chunked", 50, false},  {"/empty", 0, true},
        {"/ok", 0, false},             {"/huge-stated", 1000, false},
    };
    std::vector<Seen> seen(std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) rt.http().get(server.url(cases[i].target), cases[i].cap, record(rt, seen[i]));
    settle(rt, 2500);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.target + " capped at " + std::to_string(c.cap));
        ASSERT_EQ(seen[i].calls, 1);
        EXPECT_EQ(seen[i].outcome.status, 200);
        EXPECT_EQ(seen[i].outcome.completed(), c.fits);
        EXPECT_EQ(seen[i].outcome.error, c.fits ? "" : "too large");
        if (c.fits) {
            EXPECT_EQ(seen[i].outcome.body.size(), c.target == "/empty" ? 0u : 1001u);
        } else {
            EXPECT_EQ(seen[i].outcome.body, "");
        }
    }
}

// Other schemes, and text that is no address, fail without a request: the
// outcome is queued at once (no transfer is under way) and still runs only at
// the next frame. So does a download whose temporary file cannot be made.
TEST(HttpGet, WhatCannotBeFetchedFailsWithoutARequestAtTheNextFrame) {
    Server server;
    TempFolder folder;
    Runtime rt{1};
    const std::string hostPort = "127.0.0.1:" + std::to_string(server.port());
    const std::string refused[] = {
        "file:///etc/passwd", "ftp://" + hostPort + "/ok", "dict://" + hostPort + "/ok", "gopher://" + hostPort + "/ok",
        hostPort + "/ok",     "",                          "http//" + hostPort + "/ok",  "not an address",
    };
    for (const auto& url : refused) {
        SCOPED_TRACE(url);
        Seen seen;
        rt.http().get(url, 1000, record(rt, seen));
        EXPECT_EQ(seen.calls, 0) << "never inside get";
        EXPECT_EQ(rt.http().active(), 0);
        EXPECT_FALSE(rt.workPending()) << "the outcome is queued already";
        rt.frame(rt.now() + Runtime::kFrameMs);
        ASSERT_EQ(seen.calls, 1);
        EXPECT_EQ(seen.frame, rt.frameCount());
        EXPECT_EQ(seen.outcome.status, -1);
        EXPECT_FALSE(seen.outcome.error.empty());
        EXPECT_FALSE(seen.outcome.completed());
    }

    Seen seen;
    rt.http().download(server.url("/ok"), folder.path("no-such-folder/picture.png"), 1000, record(rt, seen));
    EXPECT_EQ(seen.calls, 0);
    EXPECT_EQ(rt.http().active(), 0);
    rt.frame(rt.now() + Runtime::kFrameMs);
    ASSERT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.outcome.status, -1);
    EXPECT_EQ(seen.outcome.error.rfind("cannot write", 0), 0u) << seen.outcome.error;
    EXPECT_FALSE(seen.outcome.saved);

    EXPECT_TRUE(server.requests().empty());
    // The scheme is read in any case: the same server answers once asked right.
    EXPECT_EQ(fetch(rt, "HTTP://" + hostPort + "/ok").body, "hello");
    EXPECT_EQ(server.paths(), std::vector<std::string>{"/ok"});
}

// A wait for work steps the transfer to its end and queues its outcome; the
// outcome runs at the start of the next frame, before the frame's own work.
TEST(HttpTiming, WaitingCarriesATransferThroughAndTheNextFrameRunsItsOutcome) {
    Server server;
    Runtime rt{1};
    std::vector<std::string> log;
    rt.addFrameListener([&](double) { log.push_back("frame " + std::to_string(rt.frameCount())); });
    rt.http().get(server.url("/ok"), 1000, [&](const HttpOutcome& o) {
        log.push_back("outcome " + std::to_string(rt.frameCount()) + " " + o.body);
    });
    EXPECT_TRUE(log.empty()) << "never inside get";
    EXPECT_TRUE(rt.workPending());
    EXPECT_EQ(rt.http().active(), 1);

    ASSERT_TRUE(rt.waitForWork(5000));
    EXPECT_EQ(rt.http().active(), 0);
    EXPECT_FALSE(rt.workPending());
    EXPECT_TRUE(log.empty()) << "waiting only queues the outcome";
    rt.frame(Runtime::kFrameMs);
    EXPECT_EQ(log, (std::vector<std::string>{"outcome 1 hello", "frame 1"}));
}

// Without any wait, frames alone carry a request made amid a frame through:
// its outcome never runs in the frame that made it, and it runs at the start
// of a later one.
TEST(HttpTiming, FramesAloneCarryATransferAndItsOutcomeRunsAtAFrameStart) {
    Server server;
    Runtime rt{1};
    std::vector<std::string> log;
    uint64_t outcomeFrame = 0;
    rt.addFrameListener([&](double) {
        if (rt.frameCount() == 1)
            rt.http().get(server.url("/ok"), 1000, [&](const HttpOutcome& o) {
                outcomeFrame = rt.frameCount();
                log.push_back("outcome " + o.body);
            });
        log.push_back("frame " + std::to_string(rt.frameCount()));
    });
    auto start = Clock::now();
    while (outcomeFrame == 0 && msSince(start) < 5000) {
        rt.frame(rt.now() + Runtime::kFrameMs);
        std::this_thread::sleep_for(milliseconds(2));
    }
    ASSERT_GT(outcomeFrame, 1u) << "the frames never brought the answer, or brought it amid frame 1";
    EXPECT_EQ(outcomeFrame, rt.frameCount());
    // ... frame N-1, the outcome, then frame N's own work.
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[log.size() - 3], "frame " + std::to_string(outcomeFrame - 1));
    EXPECT_EQ(log[log.size() - 2], "outcome hello");
    EXPECT_EQ(log.back(), "frame " + std::to_string(outcomeFrame));
    EXPECT_EQ(std::count(log.begin(), log.end(), "outcome hello"), 1);
    EXPECT_FALSE(rt.workPending());
}

// A headless host steps: wait for the work, run a frame. A request an
// outcome makes has its own outcome one frame later, so each link of a chain
// lands in the next frame.
TEST(HttpTiming, AnOutcomeMayMakeTheNextRequest) {
    Server server;
    TempFolder folder;
    Runtime rt{1};
    std::vector<std::pair<uint64_t, std::string>> seen;
    rt.http().get(server.url("/ok"), 1000, [&](const HttpOutcome& first) {
        seen.emplace_back(rt.frameCount(), first.body);
        rt.http().get(server.url("/missing"), 1000, [&](const HttpOutcome& second) {
            seen.emplace_back(rt.frameCount(), std::to_string(second.status));
            rt.http().download(server.url("/ok"), folder.path("p.txt"), 1000, [&](const HttpOutcome& third) {
                seen.emplace_back(rt.frameCount(), third.saved ? contents(folder.path("p.txt")) : "not saved");
            });
        });
    });
    for (int i = 0; i < 5; ++i) settle(rt);
    EXPECT_EQ(seen, (std::vector<std::pair<uint64_t, std::string>>{{1, "hello"}, {2, "404"}, {3, "hello"}}));
    EXPECT_EQ(server.paths(), (std::vector<std::string>{"/ok", "/missing", "/ok"}));
}

// Work of another thread (a probe) and a transfer at once: the wait ends
// when both have, whichever is last.
TEST(HttpTiming, AWaitCoversTransfersAndOtherWorkTogether) {
    Server server;
    Runtime rt{1};
    rt.http().setTimeouts({3000, 300});
    for (bool transferLast : {false, true}) {
        SCOPED_TRACE(transferLast ? "the transfer ends last" : "the other work ends last");
        Seen seen;
        bool otherDone = false;
        std::thread other([ticket = rt.startWork(), &otherDone, transferLast]() mutable {
            std::this_thread::sleep_for(milliseconds(transferLast ? 10 : 400));
            ticket.finish([&otherDone] { otherDone = true; });
        });
        rt.http().get(server.url(transferLast ? "/endless" : "/ok"), 1000, record(rt, seen));
        auto start = Clock::now();
        EXPECT_TRUE(rt.waitForWork(5000));
        EXPECT_GE(msSince(start), 250);
        rt.frame(rt.now() + Runtime::kFrameMs);
        EXPECT_TRUE(otherDone);
        EXPECT_EQ(seen.calls, 1);
        EXPECT_EQ(seen.outcome.error, transferLast ? "timed out" : "");
        other.join();
    }
    // A wait shorter than the transfer ends at its limit with the work still on.
    Seen seen;
    rt.http().get(server.url("/endless"), 1000, record(rt, seen));
    auto start = Clock::now();
    EXPECT_FALSE(rt.waitForWork(100));
    EXPECT_GE(msSince(start), 90);
    EXPECT_TRUE(rt.workPending());
    settle(rt);
    EXPECT_EQ(seen.calls, 1);
}

TEST(HttpDownload, ACompleteDownloadReplacesTheFile) {
    Server server;
    TempFolder folder;
    Runtime rt{1};
    const std::string target = folder.path("picture.png");
    put(target, kEarlier);
    std::vector<std::string> checked;
    Seen seen;
    const uint64_t generation = Files::documentsGeneration();
    rt.http().download(server.url("/big-chunked"), target, 1001, record(rt, seen), [&](const std::string& temp) {
        // The whole body is in the temporary file beside the target, and the
        // target is still the earlier one.
        checked.push_back(temp);
        EXPECT_EQ(fs::path(temp).parent_path(), folder.dir);
        EXPECT_NE(temp, target);
        EXPECT_EQ(contents(temp), kBig);
        EXPECT_EQ(contents(target), kEarlier);
        return "";
    });
    settle(rt);
    ASSERT_EQ(seen.calls, 1);
    EXPECT_EQ(checked.size(), 1u);
    EXPECT_TRUE(seen.outcome.completed());
    EXPECT_EQ(seen.outcome.status, 200);
    EXPECT_TRUE(seen.outcome.saved);
    EXPECT_EQ(seen.outcome.body, "") << "a download's body is in its file";
    EXPECT_EQ(contents(target), kBig);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"picture.png"});
    EXPECT_GT(Files::documentsGeneration(), generation) << "what shows the file is told to look again";

    // Without a check, and into a file not there before.
    Seen fresh;
    rt.http().download(server.url("/empty"), folder.path("empty.txt"), 0, record(rt, fresh));
    settle(rt);
    EXPECT_TRUE(fresh.outcome.saved);
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"empty.txt", "picture.png"}));
    EXPECT_EQ(fs::file_size(folder.path("empty.txt")), 0u);
}

// However a download fails, the earlier file is left byte for byte and no
// temporary file stays beside it.
TEST(HttpDownload, AFailedDownloadLeavesTheEarlierFileAlone) {
    Server server;
    testsupport::Loopback silent;
    TempFolder folder;
    Runtime rt{1};
    rt.http().setTimeouts({3000, 300});
    struct Case {
        const char* what;
        std::string url;
        size_t cap;
        bool accept;
        int status;
        const char* error;  // nullptr: any
    };
    const Case cases[] = {
        {"not found", server.url("/missing"), 1000, true, 404, ""},
        {"server error", server.url("/busy"), 1000, true, 503, ""},
        {"redirect", server.url("/moved"), 1000, true, 302, ""},
        {"refused by the check", server.url("/ok"), 1000, false, 200, ""},
        {"too large, stated", server.url("/big"), 1000, true, 200, "too large"},
        {"too large, counted", server.url("/big-chunked"), 1000, true, 200, "too large"},
        {"endless", server.url("/endless"), 1000, true, 200, "timed out"},
        {"silent", "http://127.0.0.1:" + std::to_string(silent.port()) + "/ok", 1000, true, -1, "timed out"},
        {"nothing listens", "http://127.0.0.1:" + std::to_string(testsupport::Loopback::closedPort()) + "/ok", 1000,
         true, -1, nullptr},
    };
    std::vector<Seen> seen(std::size(cases));
    std::vector<std::string> names;
    std::vector<int> checks(std::size(cases), 0);
    const uint64_t generation = Files::documentsGeneration();
    for (size_t i = 0; i < std::size(cases); ++i) {
        names.push_back("file" + std::to_string(i) + ".png");
        put(folder.path(names.back()), kEarlier + cases[i].what);
        rt.http().download(cases[i].url, folder.path(names.back()), cases[i].cap, record(rt, seen[i]),
                           [&checks, i, accept = cases[i].accept](const std::string&) {
                               ++checks[i];
                               return std::string(accept ? "" : "not a picture");
                           });
    }
    settle(rt, 3000);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        ASSERT_EQ(seen[i].calls, 1);
        EXPECT_FALSE(seen[i].outcome.saved);
        EXPECT_EQ(seen[i].outcome.refusal, c.accept ? "" : "not a picture") << "the check's reason comes back";
        EXPECT_EQ(seen[i].outcome.status, c.status);
        if (c.error) {
            EXPECT_EQ(seen[i].outcome.error, c.error);
        } else {
            EXPECT_FALSE(seen[i].outcome.error.empty());
        }
        EXPECT_EQ(contents(folder.path(names[i])), kEarlier + c.what);
        // Only a whole 2xx answer is offered to the check.
        EXPECT_EQ(checks[i], c.status == 200 && seen[i].outcome.completed() ? 1 : 0);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(folder.names(), names) << "no temporary file is left";
    EXPECT_EQ(Files::documentsGeneration(), generation) << "no file was replaced";
}

// Once its body has come, a download's file is checked (a check may decode
// a large picture) and saved off the event thread: frames go on while a slow
// check runs, a wait for work covers it, and the outcome comes at the start
// of the frame after the wait, as any other.
TEST(HttpDownload, ItsCheckRunsOffTheEventThreadWhileFramesGoOn) {
    Server server;
    TempFolder folder;
    Runtime rt{1};
    const std::string target = folder.path("picture.png");
    put(target, kEarlier);
    std::mutex m;
    std::condition_variable changed;
    bool begun = false, released = false;
    std::thread::id checkThread;
    Seen seen;
    rt.http().download(server.url("/ok"), target, 1000, record(rt, seen), [&](const std::string& temp) {
        std::unique_lock<std::mutex> lock(m);
        checkThread = std::this_thread::get_id();
        begun = true;
        changed.notify_all();
        // On the event thread this would hold the frame; bounded, so that
        // a client that does so fails here instead of hanging.
        changed.wait_for(lock, std::chrono::seconds(3), [&] { return released; });
        return std::string(contents(temp) == "hello" ? "" : "not the body");
    });
    auto start = Clock::now();
    auto hasBegun = [&] {
        std::lock_guard<std::mutex> lock(m);
        return begun;
    };
    while (!hasBegun() && msSince(start) < 5000) {
        rt.frame(rt.now() + Runtime::kFrameMs);
        std::this_thread::sleep_for(milliseconds(1));
    }
    ASSERT_TRUE(hasBegun()) << "the transfer never ended";
    EXPECT_NE(checkThread, std::this_thread::get_id()) << "the check ran on the event thread";

    // Frames while the check is held: none waits for it, none has the outcome.
    double longest = 0;
    for (int i = 0; i < 10; ++i) {
        auto before = Clock::now();
        rt.frame(rt.now() + Runtime::kFrameMs);
        longest = std::max(longest, msSince(before));
    }
    EXPECT_LT(longest, 500) << "a frame waited for the check";
    EXPECT_EQ(seen.calls, 0);
    EXPECT_TRUE(rt.workPending()) << "the check is work under way";
    EXPECT_EQ(rt.http().active(), 0) << "with nothing left to step";
    EXPECT_FALSE(rt.waitForWork(30));
    EXPECT_EQ(contents(target), kEarlier) << "not replaced before its check has taken it";
    {
        std::lock_guard<std::mutex> lock(m);
        released = true;
    }
    changed.notify_all();
    settle(rt);
    ASSERT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.frame, rt.frameCount());
    EXPECT_TRUE(seen.outcome.saved);
    EXPECT_EQ(contents(target), "hello");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"picture.png"});
}

// A runtime that goes while a download's check runs lets the check finish
// and then drops the download: no `done`, the earlier file whole, no
// temporary file left.
TEST(HttpLifetime, ARuntimeDestroyedMidCheckIsClean) {
    Server server;
    TempFolder folder;
    const std::string target = folder.path("picture.png");
    put(target, kEarlier);
    auto calls = std::make_shared<int>(0);
    std::atomic<bool> begun{false}, ended{false};
    {
        Runtime rt{1};
        rt.http().download(server.url("/ok"), target, 1000, [calls](const HttpOutcome&) { ++*calls; },
                           [&](const std::string&) {
                               begun = true;
                               std::this_thread::sleep_for(milliseconds(200));
                               ended = true;
                               return std::string();
                           });
        auto start = Clock::now();
        while (!begun && msSince(start) < 5000) {
            rt.frame(rt.now() + Runtime::kFrameMs);
            std::this_thread::sleep_for(milliseconds(1));
        }
        ASSERT_TRUE(begun);
    }
    EXPECT_TRUE(ended) << "the runtime went before the check was over";
    EXPECT_EQ(*calls, 0);
    EXPECT_EQ(calls.use_count(), 1) << "the `done` was let go";
    EXPECT_EQ(contents(target), kEarlier);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"picture.png"});
}

// A download under way writes a temporary file named like the documents
// folder's other temporaries: ours stays while the game runs, and the same
// name of a process that has gone is cleared at the next start.
TEST(HttpDownload, ItsTemporaryFileIsClearedLikeAKilledWrite) {
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const std::string ended = std::to_string(child), ours = std::to_string(::getpid());

    testsupport::Loopback silent;
    TempFolder folder;
    Files files(folder.dir.string(), folder.dir.string());
    auto rt = std::make_unique<Runtime>(1);
    Seen seen;
    rt->http().download("http://127.0.0.1:" + std::to_string(silent.port()) + "/p", files.path(Folder::Documents, "promo.png"),
                        1000, record(*rt, seen));
    EXPECT_FALSE(rt->waitForWork(50));
    auto names = folder.names();
    ASSERT_EQ(names.size(), 1u);
    const std::string temp = names[0];
    EXPECT_EQ(temp.rfind("promo.png", 0), 0u) << temp;
    const std::string mark = Files::temporaryName("");
    ASSERT_GT(temp.size(), mark.size());
    EXPECT_EQ(temp.substr(temp.size() - mark.size()), mark) << temp;
    EXPECT_EQ(files.removeLeftoverTemporaries(), 0);
    EXPECT_EQ(folder.names(), names) << "a download of this run is left alone";

    // The same file, left by a game that has gone.
    const std::string left = temp.substr(0, temp.size() - ours.size()) + ended;
    put(folder.path(left), "half a picture");
    EXPECT_EQ(files.removeLeftoverTemporaries(), 1);
    EXPECT_EQ(folder.names(), names);

    rt.reset();
    EXPECT_TRUE(folder.names().empty());
    EXPECT_EQ(seen.calls, 0);
}

// A runtime that goes with transfers under way and an outcome queued drops
// them all: no `done` runs, no temporary file stays, the earlier file is
// whole (and the sanitizer build finds nothing leaked).
TEST(HttpLifetime, ARuntimeDestroyedMidTransferIsClean) {
    Server server;
    testsupport::Loopback silent;
    TempFolder folder;
    const std::string target = folder.path("picture.png");
    put(target, kEarlier);
    auto calls = std::make_shared<int>(0);
    {
        auto count = [calls](const HttpOutcome&) { ++*calls; };
        Runtime rt{1};
        rt.http().get(server.url("/ok"), 1000, count);
        ASSERT_TRUE(rt.waitForWork(5000));  // its outcome is queued, not run
        rt.http().get(server.url("/endless"), 1000, count);
        rt.http().get("http://127.0.0.1:" + std::to_string(silent.port()) + "/x", 1000, count);
        rt.http().download(server.url("/endless"), target, 1 << 20, count);
        rt.http().get("ftp://127.0.0.1/", 1000, count);
        EXPECT_FALSE(rt.waitForWork(100));
        EXPECT_EQ(rt.http().active(), 3);
    }
    EXPECT_EQ(*calls, 0);
    EXPECT_EQ(calls.use_count(), 1) << "every `done` was let go";
    EXPECT_EQ(contents(target), kEarlier);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"picture.png"});
}

}  // namespace
