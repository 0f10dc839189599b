// An HTTP server on 127.0.0.1 for tests of whatever fetches: the test gives
// its handlers, the server listens on a free port on a thread of its own and
// records every request as it came (method, path and query, undecoded), so a
// test can check what was asked. Handlers that hold a connection open (a
// stall, an endless body) wait through hold(), which ends when the server
// goes, so that a test never waits for one at its end.
//
//   testsupport::HttpServer server([](httplib::Server& s) {
//       s.Get("/news", [](const httplib::Request&, httplib::Response& res) {
//           res.set_content("{}", "application/json");
//       });
//   });
//   ... fetch server.url("/news?lang=en") ...
//   EXPECT_EQ(server.requests().at(0).query, "lang=en");
#pragma once

#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class HttpServer {
public:
    struct Request {
        std::string method;
        std::string path;   // as sent, before any '?'
        std::string query;  // as sent, after the '?'; empty without one
    };

    explicit HttpServer(const std::function<void(httplib::Server&)>& handlers = {}) {
        // A connection a client keeps open between requests holds one of the
        // server's threads: enough threads for a test's requests side by
        // side, and a short keep-alive, so that the server goes soon after a
        // client that outlives it.
        server_.new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
        server_.set_keep_alive_timeout(1);
        // Headers and body go in separate writes; without this the body
        // of an answer on a reused connection waits for a delayed ack.
        server_.set_tcp_nodelay(true);
        // The library listens with a short queue, and connects beyond it
        // wait a second to try again; the socket is kept so that its queue
        // can be made long enough for requests side by side.
        server_.set_socket_options([this](socket_t sock) {
            httplib::default_socket_options(sock);
            listener_ = sock;
        });
        server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
            Request r;
            r.method = req.method;
            std::string target = req.target.empty() ? req.path : req.target;
            size_t q = target.find('?');
            r.path = target.substr(0, q);
            if (q != std::string::npos) r.query = target.substr(q + 1);
            std::lock_guard<std::mutex> lock(m_);
            requests_.push_back(std::move(r));
            return httplib::Server::HandlerResponse::Unhandled;
        });
        if (handlers) handlers(server_);
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("the test server found no port on 127.0.0.1");
        if (listener_ >= 0) ::listen(listener_, kQueue);
        // Bound and listening: connections queue until the thread accepts.
        thread_ = std::thread([this] {
            server_.listen_after_bind();
            listenEnded_ = true;
        });
        // A stop that comes before the thread runs is lost, and the thread
        // would then wait in accept for ever: go on only once it runs.
        while (!server_.is_running() && !listenEnded_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    ~HttpServer() {
        {
            std::lock_guard<std::mutex> lock(m_);
            stopping_ = true;
        }
        stop_.notify_all();
        server_.stop();
        thread_.join();
    }

    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    int port() const { return port_; }
    // http://127.0.0.1:PORT followed by `target` (which starts with '/').
    std::string url(const std::string& target) const {
        return "http://127.0.0.1:" + std::to_string(port_) + target;
    }

    std::vector<Request> requests() const {
        std::lock_guard<std::mutex> lock(m_);
        return requests_;
    }
    std::vector<std::string> paths() const {
        std::vector<std::string> out;
        for (const Request& r : requests()) out.push_back(r.path);
        return out;
    }

    // For handlers: waits `ms`, or less when the server is going; false then.
    bool hold(int ms) {
        std::unique_lock<std::mutex> lock(m_);
        return !stop_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
    }

private:
    static constexpr size_t kThreads = 32;
    static constexpr int kQueue = 64;
    socket_t listener_ = -1;
    httplib::Server server_;
    std::thread thread_;
    std::atomic<bool> listenEnded_{false};
    int port_ = 0;
    mutable std::mutex m_;
    std::condition_variable stop_;
    bool stopping_ = false;
    std::vector<Request> requests_;
};

}  // namespace testsupport
